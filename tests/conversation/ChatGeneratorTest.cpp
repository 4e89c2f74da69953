/*
 * Exercises ChatGenerator from outside: how a question becomes a ChatRequest, how answers enter
 * the history, and how that history is stored and read back. The tests build a ChatTestScene, hand
 * it a configuration and a profile through Ready, and play whole exchanges with Turn before they
 * look at the next request, PreviousChats or the stored value. Time moves only through Frame,
 * which matters for the saves because they are spaced. Trimming is tested on a static function
 * without a scene, and the last test lets a worker thread and the main thread use one generator at
 * once.
 */
#include "conversation/ChatGenerator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/Log.h"
#include "platform/text/FormatError.h"
#include "tests/conversation/ChatTestScene.h"

namespace companion {
namespace {

using testing::ChatTestScene;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::kNowText;
using ::testing::SizeIs;
using testing::TestConfiguration;
using testing::TestProfile;

// Compared as exact text inside the feelings question, so order, commas and the final full stop
// all count.
constexpr const char* kEnglishFeelings =
    "Happy, Upset, Greetings, Excited, Surprised, Bored, LOL, Shy, Flirty, Confident, Explaining, Neutral, Dance.";

// Works on its own copy of the profile, so a test can derive several profiles from one. The two
// forms are set separately because either of them can switch quoting off.
PlayerBotConfiguration Quoting(PlayerBotConfiguration profile, std::string english, std::string localized) {
    profile.QuotedCharacter = std::move(english);
    profile.QuotedCharacter_loc = std::move(localized);
    return profile;
}

// Compares both fields exactly, including trailing spaces such as the one in "Ana: hi. ".
MATCHER_P2(Message, content, role, "") { return arg.content == content && arg.role == role; }

// --- Requests -----------------------------------------------------------------------------------

TEST(ChatGeneratorTest, EmptyHistoryRequestForAnaAndHi) {
    ChatTestScene s;
    s.Ready();

    // With no history the request holds two messages: the system prompt, then the question. The
    // text after the question is ". " when nobody is quoted, hence the space at the end.
    const ChatRequest request = s.generator->GenerateNewChatQuestion("hi");

    EXPECT_THAT(
        request.chatMessages,
        ElementsAre(Message(std::string("[en] You are Max, the friend of Ana. Current date:") + kNowText, "system"),
                    Message("Ana: hi. ", "user")));
    // The stop text is the player's name with a colon, the same prefix that opens each user
    // message.
    EXPECT_THAT(request.stop, ElementsAre("Ana:"));
    EXPECT_EQ(request.quotedName, "None");
    // The feelings request is a separate two-message chat. It carries the bare question, without
    // the player's name or the closing ". ".
    EXPECT_THAT(request.FeelingsChats,
                ElementsAre(Message("[en] Pick a feeling.", "system"),
                            Message(std::string("Choose one of: ") + kEnglishFeelings + " Question: hi", "user")));
    // The remembered question has the name prefix but not the ". " that the request adds; the
    // history later keeps it in this form.
    EXPECT_THAT(s.generator->LastUserQuestion(), Message("Ana: hi", "user"));
}

TEST(ChatGeneratorTest, QuotedCharacterAddsTheSuffixAndTheQuoteText) {
    ChatTestScene s;
    s.Ready(TestConfiguration(), Quoting(TestProfile(), "Yoda", "Yoda"));
    // One finished turn puts two messages in front of the prompt, which moves the system message
    // from index 0 to index 2.
    s.Turn("first", "Hmm.");

    const ChatRequest request = s.generator->GenerateNewChatQuestion("hi");

    ASSERT_THAT(request.chatMessages, SizeIs(4));
    // The history keeps the question without the suffix; only the new question carries it.
    EXPECT_THAT(request.chatMessages[0], Message("Ana: first", "user"));
    EXPECT_THAT(request.chatMessages[2].content,
                std::string("[en] You are Max, the friend of Ana. Speak like Yoda to Ana. Current date:") + kNowText);
    EXPECT_THAT(request.chatMessages[3], Message("Ana: hi. Answer like Yoda.", "user"));
    EXPECT_EQ(request.quotedName, "Yoda");
}

// A pair of quoted-character names that must leave the prompts as if nobody were quoted.
struct NoQuoteCase {
    const char* name;
    const char* english;
    const char* localized;
};

// GoogleTest finds this overload by argument-dependent lookup. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const NoQuoteCase& c, std::ostream* os) { *os << c.name; }

class ChatGeneratorNoQuoteTest : public ::testing::TestWithParam<NoQuoteCase> {};

// Either form is enough to switch quoting off: "None" as the localized name wins over the English
// "Yoda", and "No Custumization" as the English name wins over any localized text.
TEST_P(ChatGeneratorNoQuoteTest, MeansNoQuotedCharacter) {
    ChatTestScene s;
    s.Ready(TestConfiguration(), Quoting(TestProfile(), GetParam().english, GetParam().localized));

    const ChatRequest request = s.generator->GenerateNewChatQuestion("hi");

    // Two messages mean there is no history, so index 0 is the system prompt and index 1 the
    // question.
    ASSERT_THAT(request.chatMessages, SizeIs(2));
    EXPECT_EQ(request.chatMessages[0].content,
              std::string("[en] You are Max, the friend of Ana. Current date:") + kNowText);
    EXPECT_EQ(request.chatMessages[1].content, "Ana: hi. ");
    // Sent unchanged, also when it means no quoted character.
    EXPECT_EQ(request.quotedName, GetParam().localized);
}

// The spelling "No Custumization" is the value under test, so correcting it here would change the
// case. Case names become part of the test name and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ChatGeneratorTest, ChatGeneratorNoQuoteTest,
                         ::testing::Values(NoQuoteCase{"LocalizedNone", "Yoda", "None"},
                                           NoQuoteCase{"NoCustumization", "No Custumization", "Sin personalizar"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Names are put in as plain text and not scanned again. The player's name contains {BotName}; a
// second pass over the result would replace it with the companion's name, and the unpaired brace
// would count as a format error.
TEST(ChatGeneratorTest, BracesInNamesStandAsTyped) {
    ChatTestScene s;
    PlayerBotConfiguration profile = Quoting(TestProfile(), "{Yo}da", "{Yo}da");
    profile.PlayerName = "{0} {BotName}}";
    profile.BotName = "{QuotesDescriotion}";
    s.Ready(TestConfiguration(), profile);

    const ChatRequest request = s.generator->GenerateNewChatQuestion("hi");

    ASSERT_THAT(request.chatMessages, SizeIs(2));
    EXPECT_EQ(request.chatMessages[0].content,
              std::string("[en] You are {QuotesDescriotion}, the friend of {0} {BotName}}. Speak like {Yo}da to "
                          "{0} {BotName}}. Current date:") +
                  kNowText);
    EXPECT_EQ(request.chatMessages[1].content, "{0} {BotName}}: hi. Answer like {Yo}da.");
    EXPECT_THAT(request.stop, ElementsAre("{0} {BotName}}:"));
    // Known placeholders are replaced in one pass, while an unknown one such as {Other} stays as
    // written.
    EXPECT_EQ(s.generator->ReplaceChatPatterns("{PlayerName}|{BotName}|{QuotedCharacter}|{Other}"),
              "{0} {BotName}}|{QuotesDescriotion}|{Yo}da|{Other}");
}

// A request needs both the configuration and the profile. The exception comes before the question
// is remembered, so LastUserQuestion is still blank afterwards.
TEST(ChatGeneratorTest, QuestionBeforeThePromptsFails) {
    ChatTestScene s;
    s.Frame();
    s.SetConfiguration(TestConfiguration());  // no profile yet

    EXPECT_THROW((void)s.generator->GenerateNewChatQuestion("hi"), std::logic_error);
    EXPECT_EQ(s.generator->LastUserQuestion().content, "");
}

// A lone brace in the description is found only when a question is built, so SetConfiguration
// accepts it and GenerateNewChatQuestion throws. The throw must leave the last question and the
// history as they were, or a later answer could be paired with a question that was never sent.
TEST(ChatGeneratorTest, LoneBraceInTheDescriptionFailsTheTurnAndKeepsTheState) {
    ChatTestScene s;
    s.Ready();
    s.Turn("first", "Hello there.");

    ResponseApplicationState broken = TestConfiguration();
    broken.ChatConfigurations.ChatConfiguration.BotDescription = "You are {BotName} } friend.";
    s.SetConfiguration(broken);

    EXPECT_THROW((void)s.generator->GenerateNewChatQuestion("second"), FormatError);
    EXPECT_EQ(s.generator->LastUserQuestion().content, "Ana: first");
    EXPECT_THAT(s.generator->PreviousChats().chatMessagePairs, SizeIs(1));

    // A repaired configuration works again on the same history.
    s.SetConfiguration(TestConfiguration());
    // Four messages are one kept pair plus the prompt and the new question: "second" left nothing
    // behind, and setting the configuration again did not clear the history.
    const ChatRequest request = s.generator->GenerateNewChatQuestion("third");
    EXPECT_THAT(request.chatMessages, SizeIs(4));
}

// Unlike the description, the feelings question is checked when the configuration arrives. The
// set-up stops there, but what it took over before that point stays in force.
TEST(ChatGeneratorTest, LoneBraceInTheFeelingsQuestionKeepsThePreviousTemplate) {
    ChatTestScene s;
    s.Ready();
    ResponseApplicationState broken = TestConfiguration();
    broken.ChatConfigurations.ChatConfiguration.BotDescription = "New description.";
    broken.ChatConfigurations.ChatConfiguration.FeelingSystem = "New feelings system.";
    broken.ChatConfigurations.ChatConfiguration.FeelingQuestion = "Pick {";

    // Subscribed after Ready, so it counts only the broken configuration.
    int laterSubscriberRuns = 0;
    const Subscription subscription1 =
        s.manager->OnApplicationServerConfigurationReady.Subscribe([&] { ++laterSubscriberRuns; });
    // Started just before the broken configuration is set, so that the error list holds lines from
    // this step alone.
    LogCapture log;
    s.SetConfiguration(broken);

    // The failure is logged and does not keep the event from its other subscribers.
    EXPECT_EQ(laterSubscriberRuns, 1);
    EXPECT_THAT(log.ConsoleLines(LogLevel::Error), ElementsAre(HasSubstr("ChatGenerator Setup failed")));

    // The result is a mix: the new description and the new feelings system text, with the feelings
    // question template from the earlier configuration.
    const ChatRequest request = s.generator->GenerateNewChatQuestion("hi");
    EXPECT_EQ(request.chatMessages[0].content, std::string("New description. Current date:") + kNowText);
    EXPECT_THAT(request.FeelingsChats,
                ElementsAre(Message("New feelings system.", "system"),
                            Message(std::string("Choose one of: ") + kEnglishFeelings + " Question: hi", "user")));
}

// One profile language and what it should select. The tag is the marker that opens the prompts of
// that language in the test configuration; dateLine begins with the space that separates it from
// the description.
struct LanguageCase {
    const char* language;
    const char* tag;
    const char* dateLine;
    const char* feelings;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.language; }

class ChatGeneratorLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

// The expected prompt is put together from the case: for "Español" it is "[es]", the description,
// " Fecha actual:" and the fixed date text. The description itself is the same sentence in each
// language.
TEST_P(ChatGeneratorLanguageTest, ChoosesPromptsDateLineAndFeelingNames) {
    const LanguageCase& c = GetParam();
    ChatTestScene s;
    s.Ready(TestConfiguration(), TestProfile(c.language));

    const ChatRequest request = s.generator->GenerateNewChatQuestion("hi");

    EXPECT_EQ(request.chatMessages[0].content,
              std::string(c.tag) + " You are Max, the friend of Ana." + c.dateLine + kNowText);
    EXPECT_EQ(request.FeelingsChats[0].content, std::string(c.tag) + " Pick a feeling.");
    EXPECT_EQ(request.FeelingsChats[1].content, std::string("Choose one of: ") + c.feelings + " Question: hi");
}

// Cases are named by index because the language names contain letters that GoogleTest does not
// allow in test names.
INSTANTIATE_TEST_SUITE_P(
    ChatGeneratorTest, ChatGeneratorLanguageTest,
    ::testing::Values(
        LanguageCase{"English", "[en]", " Current date:", kEnglishFeelings},
        LanguageCase{"Română", "[ro]", " Data curenta:",
                     "Fericit, Supărat, Salutari, Excitat, Uimit, Plictisit, LOL, Timid, Flirt, Încrezător, explicând, "
                     "Neutru, Dans."},
        LanguageCase{"Español", "[es]", " Fecha actual:",
                     "Feliz, Decepcionado, Saludos, Entusiasmado, Sorprendido, Aburrido, JAJAJA, Tímido, coqueta, "
                     "Seguro, explicando, Neutral, Bailar."},
        // Any other name, letter case included, is English.
        LanguageCase{"español", "[en]", " Current date:", kEnglishFeelings}),
    [](const auto& info) { return std::to_string(info.index); });

// The old conversation is in another language, so a change of language starts afresh. The history
// then carries the new language, which is what a later start compares with the profile.
TEST(ChatGeneratorTest, EnglishToSpanishClearsTheHistoryAndSwitchesPrompts) {
    ChatTestScene s;
    s.Ready();
    s.Turn("hello", "Hello Ana.");
    ASSERT_THAT(s.generator->PreviousChats().chatMessagePairs, SizeIs(1));

    s.SetProfile(TestProfile("Español"));

    const ChatData history = s.generator->PreviousChats();
    EXPECT_THAT(history.chatMessagePairs, IsEmpty());
    EXPECT_EQ(history.language, "Español");
    const ChatRequest request = s.generator->GenerateNewChatQuestion("hola");
    ASSERT_THAT(request.chatMessages, SizeIs(2));
    EXPECT_EQ(request.chatMessages[0].content,
              std::string("[es] You are Max, the friend of Ana. Fecha actual:") + kNowText);
    EXPECT_THAT(request.FeelingsChats[1].content, HasSubstr("Feliz, Decepcionado"));
}

// The history belongs to a language and a quoted character, not to a name. Index 2 is the system
// message here, because the one kept pair fills indexes 0 and 1.
TEST(ChatGeneratorTest, ChangingTheQuotedCharacterClearsTheHistoryButRenamingDoesNot) {
    ChatTestScene s;
    s.Ready();
    s.Turn("hello", "Hello Ana.");

    PlayerBotConfiguration renamed = TestProfile();
    renamed.BotName = "Rex";
    s.SetProfile(renamed);
    EXPECT_THAT(s.generator->PreviousChats().chatMessagePairs, SizeIs(1));
    EXPECT_THAT(s.generator->GenerateNewChatQuestion("hi").chatMessages[2].content, HasSubstr("You are Rex"));

    // Built from the renamed profile, so the quoted character is the only difference and must be
    // what clears the history.
    s.SetProfile(Quoting(renamed, "Yoda", "Yoda"));
    EXPECT_THAT(s.generator->PreviousChats().chatMessagePairs, IsEmpty());
}

// --- Answers ------------------------------------------------------------------------------------

struct CapCase {
    // The greatest number of pairs to keep; zero and negative values both keep none.
    int limit;
    // The questions expected to remain, oldest first, with the player's name in front.
    std::vector<std::string> kept;
};

void PrintTo(const CapCase& c, std::ostream* os) { *os << "limit " << c.limit; }

class ChatGeneratorCapTest : public ::testing::TestWithParam<CapCase> {};

// Four turns with a limit of 3 drop the oldest, leaving q2, q3 and q4.
TEST_P(ChatGeneratorCapTest, KeepsTheNewestPairs) {
    ChatTestScene s;
    s.Ready(TestConfiguration(GetParam().limit));
    for (const char* question : {"q1", "q2", "q3", "q4"}) {
        s.Turn(question, std::string("answer to ") + question);
    }

    std::vector<std::string> questions;
    for (const auto& pair : s.generator->PreviousChats().chatMessagePairs) {
        questions.push_back(pair.Question.content);
        // The first five characters are "Ana: ", so "Ana: q2" must be paired with "answer to q2".
        // A cap that dropped questions and answers unevenly would show here.
        EXPECT_EQ(pair.Answer.content, "answer to " + pair.Question.content.substr(5));
        EXPECT_EQ(pair.Answer.role, "assistant");
    }
    EXPECT_EQ(questions, GetParam().kept);
}

// Named by index because "-1" holds a character that test names do not allow.
INSTANTIATE_TEST_SUITE_P(ChatGeneratorTest, ChatGeneratorCapTest,
                         ::testing::Values(CapCase{3, {"Ana: q2", "Ana: q3", "Ana: q4"}}, CapCase{0, {}},
                                           CapCase{-1, {}}),
                         [](const auto& info) { return "Limit" + std::to_string(info.index); });

// The system message comes after the history and directly before the new question, not at the
// front.
TEST(ChatGeneratorTest, RequestCarriesTheHistoryOldestFirst) {
    ChatTestScene s;
    s.Ready();
    s.Turn("q1", "a1.");
    s.Turn("q2", "a2.");

    const ChatRequest request = s.generator->GenerateNewChatQuestion("q3");

    ASSERT_THAT(request.chatMessages, SizeIs(6));  // 2N + 2
    EXPECT_THAT(request.chatMessages[0], Message("Ana: q1", "user"));
    EXPECT_THAT(request.chatMessages[1], Message("a1.", "assistant"));
    EXPECT_THAT(request.chatMessages[2], Message("Ana: q2", "user"));
    EXPECT_THAT(request.chatMessages[3], Message("a2.", "assistant"));
    EXPECT_EQ(request.chatMessages[4].role, "system");
    EXPECT_THAT(request.chatMessages[5], Message("Ana: q3. ", "user"));
}

// Turns count from 0, so after 1000 of them the last ten are 990 to 999.
TEST(ChatGeneratorTest, AThousandTurnsStayAtTheCap) {
    ChatTestScene s;
    s.Ready(TestConfiguration(10));
    for (int i = 0; i < 1000; ++i) {
        s.Turn("q" + std::to_string(i), "a" + std::to_string(i));
    }
    const auto pairs = s.generator->PreviousChats().chatMessagePairs;
    ASSERT_THAT(pairs, SizeIs(10));
    EXPECT_EQ(pairs.front().Question.content, "Ana: q990");
    EXPECT_EQ(pairs.back().Answer.content, "a999");
}

// The phrase "as an AI" is found anywhere in the answer and in any letter case. The whole turn is
// dropped, question included, so the next request does not show a question without an answer.
TEST(ChatGeneratorTest, AnswerSpeakingAsAnAiInAnyCaseLeavesNoTrace) {
    ChatTestScene s;
    s.Ready();
    for (const char* answer : {"As an AI, I cannot.", "well, as an ai language model", "AS AN AI"}) {
        s.Turn("why", answer);
    }
    EXPECT_THAT(s.generator->PreviousChats().chatMessagePairs, IsEmpty());

    // An ordinary turn afterwards is stored under its own question, so the dropped "why" does not
    // linger.
    s.Turn("next", "Fine.");
    EXPECT_THAT(s.generator->PreviousChats().chatMessagePairs,
                ElementsAre(::testing::Field(&ChatMessagePair::Question, Message("Ana: next", "user"))));
}

// Builds numbered words with the end mark attached to the last one: Words(3) gives "w1 w2 w3.". A
// blank end gives text without a sentence end.
std::string Words(int count, const std::string& end = ".") {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += (i > 1 ? " w" : "w") + std::to_string(i);
    }
    return text + end;
}

struct TrimCase {
    std::string name;
    std::string phrase;
    std::string kept;
};

void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }

class ChatGeneratorTrimTest : public ::testing::TestWithParam<TrimCase> {};

// Sentences are taken whole and never cut in the middle. With 10 + 10 + 10 words a second sentence
// is still added after 10 words, but no third after 20. A first sentence of 16 words is kept in
// full although nothing may follow it.
TEST_P(ChatGeneratorTrimTest, KeepsSentencesUpToTheWordBudget) {
    EXPECT_EQ(ChatGenerator::TrimCompletedPhrase(GetParam().phrase), GetParam().kept);
}

// In the case with line breaks inside a sentence, counting by spaces alone would find 13 words
// instead of 16. Text without a sentence end offers no place to cut, so all 20 words stay.
INSTANTIATE_TEST_SUITE_P(
    ChatGeneratorTest, ChatGeneratorTrimTest,
    ::testing::Values(
        TrimCase{"ThreeOfTenKeepTwo", Words(10) + " " + Words(10, "!") + " " + Words(10, "?"),
                 Words(10) + " " + Words(10, "!")},
        TrimCase{"TwelveInTwoStayWhole", Words(6) + " " + Words(6), Words(6) + " " + Words(6)},
        TrimCase{"FifteenStayWhole", Words(5) + " " + Words(10), Words(5) + " " + Words(10)},
        TrimCase{"SixteenInOneSentence", Words(16) + " " + Words(3), Words(16)},
        // The white space between kept sentences is kept as it was.
        TrimCase{"NewlinesBetweenSentences", Words(8) + "\r\n\r\n" + Words(8) + "\n" + Words(2),
                 Words(8) + "\r\n\r\n" + Words(8)},
        // Carriage returns and line feeds separate words as spaces do.
        TrimCase{"NewlinesInsideSentences", "w1\rw2\nw3 w4\r\nw5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16. End.",
                 "w1\rw2\nw3 w4\r\nw5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16."},
        // A no-break space after a full stop ends a sentence, as any Unicode white space does.
        TrimCase{"NoBreakSpaceAfterStop", Words(10) + "\u00A0" + Words(10) + "\u3000" + Words(3),
                 Words(10) + "\u00A0" + Words(10)},
        TrimCase{"NoSentenceEnd", Words(20, ""), Words(20, "")},
        // Broken UTF-8 is never trimmed (nor does it stop the turn).
        TrimCase{"BrokenUtf8StaysWhole", Words(16) + " \xC3\x28 " + Words(3), Words(16) + " \xC3\x28 " + Words(3)},
        TrimCase{"Empty", "", ""}),
    [](const auto& info) { return info.param.name; });

// --- Storage ------------------------------------------------------------------------------------

TEST(ChatGeneratorTest, StoredFormIsThePlainRecord) {
    ChatTestScene s;
    s.Ready();
    s.Turn("hi", "Hello.");
    s.Frame(11);  // past the spacing of the first set-up's write
    s.loop.NotifyApplicationPause(true);

    // The exact text is compared, so member names, their order and the lack of white space are
    // fixed. The question is stored with the player's name but without the ending that the request
    // adds.
    EXPECT_EQ(s.settings.GetString("previousChats"),
              R"({"chatMessagePairs":[{"Question":{"content":"Ana: hi","role":"user"},)"
              R"("Answer":{"content":"Hello.","role":"assistant"}}],"language":"English","quotedCharacter":"None"})");
}

TEST(ChatGeneratorTest, FocusAndPauseSavesAreSpacedByTenSeconds) {
    ChatTestScene s;
    s.Ready();
    // With the key gone, a missing value after the focus change proves that nothing was written.
    s.settings.DeleteKey("previousChats");  // the first set-up's clear wrote an empty history
    s.Turn("q1", "a1");

    s.loop.NotifyApplicationFocus(false);  // within the first 10 seconds of the run
    EXPECT_FALSE(s.Stored().has_value());

    // Moves past the 10 seconds, so the same kind of event now writes.
    s.Frame(12);
    s.loop.NotifyApplicationPause(true);
    ASSERT_TRUE(s.Stored().has_value());
    EXPECT_THAT(s.Stored()->chatMessagePairs, SizeIs(1));

    s.Turn("q2", "a2");
    s.Frame(5);
    s.loop.NotifyApplicationPause(false);  // 5 seconds after the last write
    EXPECT_THAT(s.Stored()->chatMessagePairs, SizeIs(1));

    // 5 + 5.5 seconds make 10.5 since the last write. Gaining and losing focus, pausing and
    // resuming are all occasions to save; only the time decides whether they write.
    s.Frame(5.5);
    s.loop.NotifyApplicationFocus(true);
    EXPECT_THAT(s.Stored()->chatMessagePairs, SizeIs(2));
}

// Both steps come one second after a write, when a pause or focus change would be skipped. A
// cleared conversation must not survive in the settings, and quitting is the last chance to save.
TEST(ChatGeneratorTest, ClearAndQuitAlwaysWrite) {
    ChatTestScene s;
    s.Ready();
    s.Turn("q1", "a1");
    s.Frame(12);
    s.loop.NotifyApplicationPause(true);
    ASSERT_THAT(s.Stored()->chatMessagePairs, SizeIs(1));

    s.Frame(1);
    ASSERT_TRUE(s.deleteButton->Click());
    EXPECT_THAT(s.Stored()->chatMessagePairs, IsEmpty());
    EXPECT_THAT(s.generator->PreviousChats().chatMessagePairs, IsEmpty());

    s.Turn("q2", "a2");
    s.Frame(1);
    s.loop.NotifyApplicationQuit();
    EXPECT_THAT(s.Stored()->chatMessagePairs, SizeIs(1));
}

TEST(ChatGeneratorTest, FailedWriteIsLoggedAndRetriedByTheNextSave) {
    ChatTestScene s;
    s.Ready();
    s.Turn("q1", "a1");
    s.Frame(12);
    // The hook makes the write throw. The exception must end in the log and not escape through the
    // pause notification.
    s.settings.SetWriteHook([](Settings::WriteStage) { throw std::runtime_error("disk full"); });
    LogCapture log;
    s.loop.NotifyApplicationPause(true);
    EXPECT_THAT(log.ConsoleLines(LogLevel::Error), ElementsAre(HasSubstr("disk full")));

    s.settings.SetWriteHook({});
    // One second is far less than the spacing. If the failed attempt had counted as a write, this
    // save would be skipped and the stored history would lack the pair.
    s.Frame(1);
    s.loop.NotifyApplicationPause(false);  // no write happened, so no spacing applies
    EXPECT_THAT(s.Stored()->chatMessagePairs, SizeIs(1));
}

// A stored history and the profile that the next run starts with. The quoted name is used for both
// the English and the localized form; kept tells whether the conversation should survive.
struct RestartCase {
    std::string name;
    std::string stored;
    std::string profileLanguage;
    std::string profileQuoted;
    bool kept;
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class ChatGeneratorRestartTest : public ::testing::TestWithParam<RestartCase> {};

// Left open on purpose: each case appends the language, the quoted character if there is one, and
// the closing brace.
constexpr const char* kStoredPair =
    R"({"chatMessagePairs":[{"Question":{"content":"Ana: hi","role":"user"},"Answer":{"content":"Hello.","role":"assistant"}}])";

TEST_P(ChatGeneratorRestartTest, KeepsTheConversationWhileLanguageAndQuotedCharacterStay) {
    const RestartCase& c = GetParam();
    ChatTestScene s;
    // Stored before the scene is loaded, because the history is read at that point.
    s.settings.SetString("previousChats", c.stored);
    s.Ready(TestConfiguration(), Quoting(TestProfile(c.profileLanguage), c.profileQuoted, c.profileQuoted));

    const ChatRequest request = s.generator->GenerateNewChatQuestion("again");
    // One kept pair adds two messages to the usual two, so 4 means kept and 2 means dropped.
    EXPECT_THAT(request.chatMessages, SizeIs(c.kept ? 4 : 2));
    // A dropped history is also emptied in the settings, so it cannot come back at the next start.
    EXPECT_THAT(s.Stored()->chatMessagePairs, SizeIs(c.kept ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    ChatGeneratorTest, ChatGeneratorRestartTest,
    ::testing::Values(RestartCase{"SameProfile",
                                  std::string(kStoredPair) + R"(,"language":"English","quotedCharacter":"None"})",
                                  "English", "None", true},
                      RestartCase{"SameQuotedCharacter",
                                  std::string(kStoredPair) + R"(,"language":"Español","quotedCharacter":"Yoda"})",
                                  "Español", "Yoda", true},
                      RestartCase{"OtherQuotedCharacter",
                                  std::string(kStoredPair) + R"(,"language":"English","quotedCharacter":"Yoda"})",
                                  "English", "None", false},
                      RestartCase{"OtherLanguage",
                                  std::string(kStoredPair) + R"(,"language":"Română","quotedCharacter":"None"})",
                                  "English", "None", false},
                      // Stored before the quoted character was kept: read as an unknown character, as always.
                      RestartCase{"OlderStoredForm", std::string(kStoredPair) + R"(,"language":"English"})", "English",
                                  "None", false},
                      RestartCase{"OlderStoredFormEmptyQuote", std::string(kStoredPair) + R"(,"language":"English"})",
                                  "English", "", true}),
    [](const auto& info) { return info.param.name; });

class ChatGeneratorUnreadableTest : public ::testing::TestWithParam<std::string> {};

// A stored value that cannot be read must not stop the companion from starting or from holding a
// conversation.
TEST_P(ChatGeneratorUnreadableTest, StartsEmptyWithOneErrorLine) {
    ChatTestScene s;
    s.settings.SetString("previousChats", GetParam());
    // In place before the first frame, since that frame reads the stored value and logs the error.
    LogCapture log;
    s.Frame();

    EXPECT_THAT(log.ConsoleLines(LogLevel::Error), ElementsAre(HasSubstr("previousChats")));
    const ChatData history = s.generator->PreviousChats();
    EXPECT_THAT(history.chatMessagePairs, IsEmpty());
    EXPECT_EQ(history.language, "English");

    s.SetConfiguration(TestConfiguration());
    s.SetProfile(TestProfile());
    // A full turn shows that the generator is usable after the failed read, not merely empty.
    s.Turn("hi", "Hello.");
    EXPECT_THAT(s.generator->PreviousChats().chatMessagePairs, SizeIs(1));
}

// The values fail at different depths: no JSON at all, an array or null where an object is needed,
// a number for the list, and a string for a message.
INSTANTIATE_TEST_SUITE_P(ChatGeneratorTest, ChatGeneratorUnreadableTest,
                         ::testing::Values("not json", "[1,2]", R"({"chatMessagePairs":5})",
                                           R"({"chatMessagePairs":[{"Question":"hi"}]})", "null"),
                         [](const auto& info) { return "Value" + std::to_string(info.index); });

// --- Threads ------------------------------------------------------------------------------------

TEST(ChatGeneratorTest, TurnOnAWorkerWhileTheMainThreadClearsAndSaves) {
    ChatTestScene s;
    s.Ready(TestConfiguration(5));
    s.Frame(11);

    // Both are atomic because the worker writes done while the main thread polls it.
    std::atomic<bool> done{false};
    std::atomic<int> turns{0};
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i) {
            const ChatRequest request = s.generator->GenerateNewChatQuestion("q" + std::to_string(i));
            // At most the cap of pairs, whatever the main thread did meanwhile.
            if (request.chatMessages.size() > 12) {
                // Leaves the loop early instead of asserting on the worker. The limit is 2 x 5 + 2
                // = 12 messages, and a larger request leaves turns below 1000, which the check
                // after the join reports.
                break;
            }
            s.generator->OnOpenAiResponse("a" + std::to_string(i));
            ++turns;
        }
        // Set after an early exit too, so the main thread does not keep looping until the
        // deadline.
        done = true;
    });
    // Bounds only the main thread's loop; the join below still waits for the worker to finish.
    const auto deadline = std::chrono::steady_clock::now() + testing::kBound;
    int round = 0;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        // Odd rounds save and even rounds clear, so both operations meet the worker at changing
        // points of a turn.
        if (++round % 2 == 0) {
            s.generator->ClearPreviossChats();
        } else {
            s.generator->SavePreviousChats(SaveMode::Always);
        }
        EXPECT_LE(s.generator->PreviousChats().chatMessagePairs.size(), 5u);
    }
    worker.join();

    EXPECT_EQ(turns.load(), 1000);
    // How many pairs remain depends on when the last clear happened, so no fixed count can be
    // expected. With the worker joined, one more save must make the stored and the live history
    // equally long.
    s.generator->SavePreviousChats(SaveMode::Always);
    EXPECT_EQ(s.Stored()->chatMessagePairs.size(), s.generator->PreviousChats().chatMessagePairs.size());
}

}  // namespace
}  // namespace companion
