// BuiltinChatResponder: deterministic, offline answers in the request's language, with a feeling
// from the request's list, the stop sequence honoured and tokens counted.

#include "backend/BuiltinChatResponder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "tests/backend/AppChatRequest.h"

namespace companion::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Feeds app-shaped requests from MakeAppChatRequest to BuiltinChatResponder and checks the reply
// text, the feeling and the token counts. Single-question tests pin exact wording, so a changed
// phrase in the responder has to be changed here too. The conversation tests build a history
// instead, putting earlier questions and answers in front of the newest question, and check that
// no answer comes back twice. A stored profile reaches the responder through ChatContext; the
// calls without one show what it says from the request alone.
struct LanguageCase {
    Languages language;
    std::string question;
    std::string content;
    std::string feeling;
};

TEST(BuiltinChatResponderTest, AnswersInTheRequestsLanguageWithAFeelingOfItsList) {
    // No player is set in these cases, so the Ana in the answers is the name MakeAppChatRequest
    // puts in by default.
    const std::vector<LanguageCase> cases{
        {Languages::English, "hello there", "Hello, Ana! It is so good to hear your voice. How has your day been?",
         "Greetings"},
        {Languages::English, "haha that is funny", "Ha, you always make me laugh, Ana! Tell me another one.", "LOL"},
        {Languages::Română, "Salut", "Salut, Ana! Mă bucur atât de mult să-ți aud vocea. Cum a fost ziua ta?",
         "Salutari"},
        {Languages::Română, "sunt trist azi",
         "Îmi pare rău că te simți așa, Ana. Sunt aici cu tine, spune-mi ce s-a întâmplat.", "Supărat"},
        {Languages::Español, "¡Hola!", "¡Hola, Ana! Me alegra mucho oír tu voz. ¿Qué tal tu día?", "Saludos"},
        {Languages::Español, "¿quieres bailar conmigo?",
         "¡Me encantaría bailar contigo, Ana! Pon tu canción favorita y vamos a movernos.", "Bailar"},
        {Languages::Español, "¿por qué el cielo es azul?",
         "Buena pregunta, Ana. Pensemos juntos. ¿Qué sabes ya sobre ello?", "explicando"},
    };
    BuiltinChatResponder responder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        const auto request = MakeAppChatRequest({.language = c.language, .question = c.question});
        // Detection is checked apart from the reply, so a failure shows whether the language or
        // the wording went wrong.
        EXPECT_EQ(BuiltinChatResponder::DetectLanguage(request), c.language);
        const auto response = responder.Respond(request);
        EXPECT_EQ(response.content, c.content);
        EXPECT_EQ(response.feeling, c.feeling);
        // The last feelings message must hold the chosen name, so the reply cannot name a feeling
        // the request did not offer.
        EXPECT_THAT(request.FeelingsChats.back().content, HasSubstr(c.feeling));
        // The same request gets the same answer.
        EXPECT_EQ(Json::Write(responder.Respond(request)), Json::Write(response));
    }
}

TEST(BuiltinChatResponderTest, EveryAnswerNamesAFeelingOfTheRequestsLanguage) {
    BuiltinChatResponder responder;
    // The list mixes three languages and holds an empty question, and each entry is asked in each
    // language. "vreau să dansăm" in an English request must still give a name from the English
    // table.
    const std::vector<std::string> questions{"what do you think", "I love you",      "a long day at work", "",
                                             "nothing special",   "vreau să dansăm", "eres genial"};
    for (const Languages language : {Languages::English, Languages::Română, Languages::Español}) {
        // The feeling names are in one table per language; English is the fallback of this choice.
        const auto& names = language == Languages::Română    ? ResponseFeeling_RoNames
                            : language == Languages::Español ? ResponseFeeling_SpNames
                                                             : ResponseFeelingNames;
        for (const auto& question : questions) {
            const auto response = responder.Respond(MakeAppChatRequest({.language = language, .question = question}));
            EXPECT_NE(std::find(names.begin(), names.end(), response.feeling), names.end())
                << LanguageName(language) << " '" << question << "' gave " << response.feeling;
            EXPECT_FALSE(response.content.empty());
        }
    }
}

TEST(BuiltinChatResponderTest, LanguageIsReadFromTheFeelingsListWithoutADateLine) {
    auto request = MakeAppChatRequest({.language = Languages::Română, .question = "salut"});
    // The first chat message holds the date line, so erasing it leaves the feelings list as the
    // remaining sign of the language.
    request.chatMessages.erase(request.chatMessages.begin());
    EXPECT_EQ(BuiltinChatResponder::DetectLanguage(request), Languages::Română);
    // With both signs gone the language falls back to English, though the question is still the
    // Romanian "salut".
    request.FeelingsChats.clear();
    EXPECT_EQ(BuiltinChatResponder::DetectLanguage(request), Languages::English);
    // With no list to choose from, the feeling is named in English.
    EXPECT_EQ(BuiltinChatResponder{}.Respond(request).feeling, "Greetings");
}

TEST(BuiltinChatResponderTest, CutsTheAnswerAtTheStopSequence) {
    BuiltinChatResponder responder;
    // The default player is Ana, so the request stops at "Ana:".
    auto request = MakeAppChatRequest({.question = "hello"});
    const auto stopped = responder.Respond(request);
    EXPECT_THAT(stopped.content, Not(HasSubstr("Ana:")));

    // Without the player's stop sequence the model runs on into the player's next line.
    request.stop = {"Zed:"};
    const auto running = responder.Respond(request);
    EXPECT_EQ(running.content, stopped.content + "\nAna: Tell me more.");

    // The earliest of several stop sequences wins.
    request.stop = {"Tell me", "voice."};
    // "voice." is listed second but occurs first in the text, so the cut falls there. The stop
    // sequence itself is left out and so is the space before it, which is why the answer ends in
    // "your".
    EXPECT_EQ(responder.Respond(request).content, "Hello, Ana! It is so good to hear your");
}

TEST(BuiltinChatResponderTest, QuotesTheQuotedCharacterOnlyWhenOneIsChosen) {
    BuiltinChatResponder responder;
    EXPECT_THAT(responder.Respond(MakeAppChatRequest({.quoted = "Yoda"})).content, HasSubstr("As Yoda might say"));
    EXPECT_THAT(responder.Respond(MakeAppChatRequest({.language = Languages::Română, .quoted = "Cleopatra"})).content,
                HasSubstr("Cum ar spune Cleopatra"));
    // These three values mean that no character is chosen. They are compared as text, so their
    // spelling is part of the test.
    for (const std::string none : {"None", "No Custumization", ""}) {
        auto request = MakeAppChatRequest({});
        // Set on the finished request, so the responder gets exactly this string.
        request.quotedName = none;
        EXPECT_THAT(responder.Respond(request).content, Not(HasSubstr("might say"))) << none;
    }
}

TEST(BuiltinChatResponderTest, CountsPromptAndCompletionTokens) {
    // A run of letters and digits is one token and each punctuation mark is one more; white space
    // counts nothing. "Hello, world!" gives Hello, comma, world and exclamation mark, so 4, and
    // "don't" gives don, apostrophe and t, so 3. Accented letters belong to their word and are not
    // counted byte by byte.
    const std::vector<std::pair<std::string, std::int32_t>> counts{
        {"", 0}, {"   \n\t", 0}, {"hello", 1}, {"Hello, world!", 4}, {"ăîșț ñandú", 2}, {"a1b2 c3", 2}, {"don't", 3},
    };
    for (const auto& [text, expected] : counts) {
        EXPECT_EQ(BuiltinChatResponder::CountTokens(text), expected) << "'" << text << "'";
    }

    const auto request = MakeAppChatRequest({.question = "hello"});
    const auto response = BuiltinChatResponder{}.Respond(request);
    // The prompt is the sum over the messages of both lists. The stop sequences and the quoted
    // name add nothing to it.
    std::int32_t prompt = 0;
    for (const auto* list : {&request.chatMessages, &request.FeelingsChats}) {
        for (const auto& message : *list) {
            prompt += BuiltinChatResponder::CountTokens(message.content);
        }
    }
    EXPECT_EQ(response.usage.prompt_tokens, prompt);
    // The feeling is part of what is generated, so its tokens are added to those of the content.
    EXPECT_EQ(response.usage.completion_tokens, BuiltinChatResponder::CountTokens(response.content) +
                                                    BuiltinChatResponder::CountTokens(response.feeling));
    EXPECT_EQ(response.usage.total_tokens, response.usage.prompt_tokens + response.usage.completion_tokens);
}

TEST(BuiltinChatResponderTest, AnswersWithoutAPlayerName) {
    auto request = MakeAppChatRequest({.player = "", .question = "hello"});
    // Without a name the stop sequence shrinks to a bare colon, which would cut the reply at its
    // first colon. The exact text below depends on this, so the test ends here if it differs.
    ASSERT_EQ(request.stop, std::vector<std::string>{":"});
    EXPECT_EQ(BuiltinChatResponder{}.Respond(request).content,
              "Hello! It is so good to hear your voice. How has your day been?");
}

// One conversation per language, the way the app sends it: each request carries the earlier
// questions and answers. Every answer fits its question (its feeling, and what it must say), names
// the right user, never names another companion, and no answer repeats within the conversation.
struct Turn {
    // What the user says in this turn, in the language of the conversation.
    std::string question;
    // Kept as the enum value, so the same expectation serves three languages; the test turns it
    // into the localized name.
    ResponseFeeling feeling;
    // Pieces the answer must contain, matched with case. A stem such as "bail" accepts several
    // forms of the verb, "?" merely asks for a question in the answer, and an empty list sets no
    // demand beyond the general checks.
    std::vector<std::string> mentions;
};

// The player and bot names go into each request, while the profile travels beside it in the
// ChatContext.
struct Conversation {
    Languages language;
    std::string player;
    std::string bot;
    PlayerBotConfiguration profile;
    std::vector<Turn> turns;
};

// Sets only the traits and the relation; the other members keep their defaults. Both arguments are
// taken by value and moved in.
PlayerBotConfiguration Profile(std::vector<std::string> traits, std::string relation) {
    PlayerBotConfiguration profile;
    profile.ChoosenBotTraits_loc = std::move(traits);
    profile.RelationDesc_loc = std::move(relation);
    return profile;
}

// The three scripts ask the same 21 things in the same order and expect the same feelings, so a
// new turn belongs in each of them. The name, the joke and "How are you?" come up more than once
// on purpose, because that is where a fixed answer would repeat.
std::vector<Conversation> Conversations() {
    using F = ResponseFeeling;
    return {
        {Languages::English,
         "Dan",
         "Luna",
         Profile({"Funny", "Kind", "Curious", "Calm", "Optimistic"}, "Best friend"),
         {{"Hello Luna", F::Greetings, {}},
          {"What is your name?", F::Happy, {"Luna"}},
          {"How are you?", F::Happy, {}},
          {"Where do you live?", F::Explaining, {"live"}},
          {"What do you like?", F::Excited, {"like"}},
          {"Tell me a joke", F::LOL, {"?"}},
          {"What is my name?", F::Happy, {}},
          {"Who are you?", F::Confident, {"Luna", "funny, kind, curious, calm and optimistic"}},
          {"What are we to each other?", F::Flirty, {"Best friend"}},
          {"I had a long day at work", F::Neutral, {"you had a long day at work"}},
          {"My cat is sleeping on the sofa", F::Neutral, {"your cat is sleeping on the sofa"}},
          {"The weather is nice today", F::Happy, {"the weather is nice today"}},
          {"Why is the sky blue?", F::Explaining, {}},
          {"What is the weather like today?", F::Happy, {"window"}},
          {"Tell me another joke", F::LOL, {"?"}},
          {"What is your name again?", F::Happy, {"Luna"}},
          {"Do you want to dance?", F::Dance, {"dance"}},
          {"I feel sad", F::Upset, {"sorry"}},
          {"Thank you", F::Shy, {}},
          {"How are you doing now?", F::Happy, {}},
          {"Goodbye", F::Greetings, {}}}},
        {Languages::Română,
         "Mihai",
         "Ioana",
         Profile({"Amuzant", "Bun", "Curios", "Calm", "Optimist"}, "Cel mai bun prieten"),
         {{"Salut Ioana", F::Greetings, {}},
          {"Cum te cheamă?", F::Happy, {"Ioana"}},
          {"Ce faci?", F::Happy, {}},
          {"Unde locuiești?", F::Explaining, {"Locuiesc"}},
          {"Ce îți place?", F::Excited, {"plac"}},
          {"Spune-mi o glumă", F::LOL, {"?"}},
          {"Cum mă cheamă?", F::Happy, {}},
          {"Cine ești?", F::Confident, {"Ioana", "amuzant, bun, curios, calm și optimist"}},
          {"Ce suntem noi doi?", F::Flirty, {"Cel mai bun prieten"}},
          {"Am avut o zi lungă la serviciu", F::Neutral, {"Am avut o zi lungă la serviciu"}},
          {"Pisica mea doarme pe canapea", F::Neutral, {"Pisica mea doarme pe canapea"}},
          {"Vremea e frumoasă azi", F::Happy, {"Vremea e frumoasă azi"}},
          {"De ce e cerul albastru?", F::Explaining, {}},
          {"Cum e vremea azi?", F::Happy, {"fereastră"}},
          {"Mai spune-mi o glumă", F::LOL, {"?"}},
          {"Cum te numești?", F::Happy, {"Ioana"}},
          {"Vrei să dansăm?", F::Dance, {"dans"}},
          {"Sunt trist", F::Upset, {"pare rău"}},
          {"Mulțumesc", F::Shy, {}},
          {"Ce mai faci?", F::Happy, {}},
          {"La revedere", F::Greetings, {}}}},
        {Languages::Español,
         "Lucía",
         "Sofía",
         Profile({"Divertida", "Amable", "Curiosa", "Tranquila", "Optimista"}, "Mejor amiga"),
         {{"Hola Sofía", F::Greetings, {}},
          {"¿Cómo te llamas?", F::Happy, {"Sofía"}},
          {"¿Qué tal estás?", F::Happy, {}},
          {"¿Dónde vives?", F::Explaining, {"Vivo"}},
          {"¿Qué te gusta?", F::Excited, {"gusta"}},
          {"Cuéntame un chiste", F::LOL, {"?"}},
          {"¿Cómo me llamo?", F::Happy, {}},
          {"¿Quién eres?", F::Confident, {"Sofía", "divertida, amable, curiosa, tranquila y optimista"}},
          {"¿Qué somos?", F::Flirty, {"Mejor amiga"}},
          {"Hoy tuve un día largo en el trabajo", F::Neutral, {"Hoy tuve un día largo en el trabajo"}},
          {"Mi gato duerme en el sofá", F::Neutral, {"Mi gato duerme en el sofá"}},
          {"Hace buen tiempo hoy", F::Happy, {"Hace buen tiempo hoy"}},
          {"¿Por qué el cielo es azul?", F::Explaining, {}},
          {"¿Qué tiempo hace hoy?", F::Happy, {"ventana"}},
          {"Otro chiste, por favor", F::LOL, {"?"}},
          {"¿Cuál es tu nombre?", F::Happy, {"Sofía"}},
          {"¿Quieres bailar?", F::Dance, {"bail"}},
          {"Estoy triste", F::Upset, {"Siento"}},
          {"Gracias", F::Shy, {}},
          {"¿Cómo estás ahora?", F::Happy, {}},
          {"Adiós", F::Greetings, {}}}},
    };
}

TEST(BuiltinChatResponderTest, AConversationGetsFittingAnswersThatNeverRepeat) {
    BuiltinChatResponder responder;
    for (const auto& conversation : Conversations()) {
        // History and answers start empty for each conversation, so repeats are looked for within
        // one language only.
        std::vector<ChatMessage> history;
        std::set<std::string> answers;
        for (const auto& turn : conversation.turns) {
            SCOPED_TRACE(turn.question);
            auto request = MakeAppChatRequest({.language = conversation.language,
                                               .player = conversation.player,
                                               .bot = conversation.bot,
                                               .question = turn.question});
            // The newest question has to stay the last message, so the history goes in just before
            // it and after the messages the helper put first.
            request.chatMessages.insert(request.chatMessages.end() - 1, history.begin(), history.end());
            // The context shares ownership of a constant profile, so each turn hands over its own
            // copy and the script stays as it was.
            const auto response = responder.Respond(
                request, ChatContext{std::make_shared<const PlayerBotConfiguration>(conversation.profile)});

            const auto& names = conversation.language == Languages::Română    ? ResponseFeeling_RoNames
                                : conversation.language == Languages::Español ? ResponseFeeling_SpNames
                                                                              : ResponseFeelingNames;
            // The enum value is used as an index, which works only while the three name tables
            // keep the order of ResponseFeeling.
            EXPECT_EQ(response.feeling, names[static_cast<std::size_t>(turn.feeling)]) << response.content;
            EXPECT_THAT(response.content, HasSubstr(conversation.player));
            for (const auto& mention : turn.mentions) {
                EXPECT_THAT(response.content, HasSubstr(mention));
            }
            // Ana is the helper's default player and others belong to the other scripts, so a hit
            // means a name leaked in. The match respects case: "Ioana" does not count as "Ana",
            // but a Romanian answer with a capitalised "Dansăm" would fail on "Dan".
            for (const std::string other : {"Max", "Ana", "Luna", "Ioana", "Sofía", "Dan", "Mihai", "Lucía"}) {
                if (other != conversation.player && other != conversation.bot) {
                    EXPECT_THAT(response.content, Not(HasSubstr(other)));
                }
            }
            // insert reports false in second when the same text is already in the set, which is
            // how a repeat shows.
            EXPECT_TRUE(answers.insert(response.content).second) << "repeated: " << response.content;
            // The question is taken from the request, not from the script, so the next turn
            // carries exactly what was sent. The question goes in before its answer to keep the
            // order of the talk.
            history.push_back({request.chatMessages.back().content, "user"});
            history.push_back({response.content, "assistant"});
        }
    }
}

TEST(BuiltinChatResponderTest, WithoutAStoredProfileItSpeaksOnlyOfWhatThePromptSays) {
    BuiltinChatResponder responder;
    // No ChatContext is passed, so there are no traits to list and the answer falls back to a
    // general sentence around the bot name from the request.
    const auto who = responder.Respond(MakeAppChatRequest({.bot = "Luna", .question = "Who are you?"}));
    EXPECT_EQ(who.content, "I am Luna, a companion who loves to listen, Ana. Ask me anything!");
    const auto us = responder.Respond(MakeAppChatRequest({.question = "What are we?"}));
    // Likewise the relation is unknown here, so the answer must not claim one.
    EXPECT_EQ(us.content, "We are getting to know each other, Ana, and I like where this is going.");
    // An empty bot name has to be admitted in words and not leave a gap in the sentence.
    const auto nameless = responder.Respond(MakeAppChatRequest({.bot = "", .question = "What is your name?"}));
    EXPECT_THAT(nameless.content, HasSubstr("no name yet"));
    // A country in the prompt is where the companion lives too.
    auto request = MakeAppChatRequest({.question = "Where do you live?"});
    // The country goes in just before the date part of the first message. If that marker were
    // missing, find would return npos and insert would throw, so a changed prompt format fails the
    // test loudly.
    request.chatMessages.front().content.insert(request.chatMessages.front().content.find(" Current date:"),
                                                " Ana lives in Chile.");
    EXPECT_THAT(responder.Respond(request).content, HasSubstr("I live in Chile too"));
}

// The app sends its last ten questions and answers at most; within them nothing repeats.
TEST(BuiltinChatResponderTest, TheSameQuestionAskedAgainAndAgainNeverGetsTheSameAnswer) {
    BuiltinChatResponder responder;
    std::vector<ChatMessage> history;
    std::set<std::string> answers;
    // Eleven rounds give the last request ten earlier pairs, the longest history the app sends.
    // The reply therefore needs at least eleven different ways to take a thank-you.
    for (int i = 0; i < 11; ++i) {
        auto request = MakeAppChatRequest({.question = "Thank you"});
        // The responder is handed its earlier answers here, ahead of the repeated question.
        request.chatMessages.insert(request.chatMessages.end() - 1, history.begin(), history.end());
        const auto response = responder.Respond(request);
        EXPECT_TRUE(answers.insert(response.content).second) << i << ": " << response.content;
        history.push_back({request.chatMessages.back().content, "user"});
        history.push_back({response.content, "assistant"});
    }
}

}  // namespace
}  // namespace companion::testing
