// BuiltinChatResponder: deterministic, offline answers in the request's language, with a feeling
// from the request's list, the stop sequence honoured and tokens counted.

#include "backend/BuiltinChatResponder.h"
#include "tests/backend/AppChatRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace companion::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct LanguageCase {
    Languages language;
    std::string question;
    std::string content;
    std::string feeling;
};

TEST(BuiltinChatResponderTest, AnswersInTheRequestsLanguageWithAFeelingOfItsList)
{
    const std::vector<LanguageCase> cases{
        {Languages::English, "hello there", "Hello, Ana! It is so good to hear your voice. How has your day been?",
         "Greetings"},
        {Languages::English, "tell me a joke", "Ha, you always make me laugh, Ana! Tell me another one.", "LOL"},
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
        EXPECT_EQ(BuiltinChatResponder::DetectLanguage(request), c.language);
        const auto response = responder.Respond(request);
        EXPECT_EQ(response.content, c.content);
        EXPECT_EQ(response.feeling, c.feeling);
        EXPECT_THAT(request.FeelingsChats.back().content, HasSubstr(c.feeling));
        // The same request gets the same answer.
        EXPECT_EQ(Json::Write(responder.Respond(request)), Json::Write(response));
    }
}

TEST(BuiltinChatResponderTest, EveryAnswerNamesAFeelingOfTheRequestsLanguage)
{
    BuiltinChatResponder responder;
    const std::vector<std::string> questions{"what do you think", "I love you", "a long day at work", "",
                                             "nothing special", "vreau să dansăm", "eres genial"};
    for (const Languages language : {Languages::English, Languages::Română, Languages::Español}) {
        const auto& names = language == Languages::Română   ? ResponseFeeling_RoNames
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

TEST(BuiltinChatResponderTest, LanguageIsReadFromTheFeelingsListWithoutADateLine)
{
    auto request = MakeAppChatRequest({.language = Languages::Română, .question = "salut"});
    request.chatMessages.erase(request.chatMessages.begin());
    EXPECT_EQ(BuiltinChatResponder::DetectLanguage(request), Languages::Română);
    request.FeelingsChats.clear();
    EXPECT_EQ(BuiltinChatResponder::DetectLanguage(request), Languages::English);
    // With no list to choose from, the feeling is named in English.
    EXPECT_EQ(BuiltinChatResponder{}.Respond(request).feeling, "Greetings");
}

TEST(BuiltinChatResponderTest, CutsTheAnswerAtTheStopSequence)
{
    BuiltinChatResponder responder;
    auto request = MakeAppChatRequest({.question = "hello"});
    const auto stopped = responder.Respond(request);
    EXPECT_THAT(stopped.content, Not(HasSubstr("Ana:")));

    // Without the player's stop sequence the model runs on into the player's next line.
    request.stop = {"Zed:"};
    const auto running = responder.Respond(request);
    EXPECT_EQ(running.content, stopped.content + "\nAna: Tell me more.");

    // The earliest of several stop sequences wins.
    request.stop = {"Tell me", "voice."};
    EXPECT_EQ(responder.Respond(request).content, "Hello, Ana! It is so good to hear your");
}

TEST(BuiltinChatResponderTest, QuotesTheQuotedCharacterOnlyWhenOneIsChosen)
{
    BuiltinChatResponder responder;
    EXPECT_THAT(responder.Respond(MakeAppChatRequest({.quoted = "Yoda"})).content,
                HasSubstr("As Yoda might say"));
    EXPECT_THAT(
        responder.Respond(MakeAppChatRequest({.language = Languages::Română, .quoted = "Cleopatra"})).content,
        HasSubstr("Cum ar spune Cleopatra"));
    for (const std::string none : {"None", "No Custumization", ""}) {
        auto request = MakeAppChatRequest({});
        request.quotedName = none;
        EXPECT_THAT(responder.Respond(request).content, Not(HasSubstr("might say"))) << none;
    }
}

TEST(BuiltinChatResponderTest, CountsPromptAndCompletionTokens)
{
    const std::vector<std::pair<std::string, std::int32_t>> counts{
        {"", 0}, {"   \n\t", 0}, {"hello", 1}, {"Hello, world!", 4}, {"ăîșț ñandú", 2}, {"a1b2 c3", 2},
        {"don't", 3},
    };
    for (const auto& [text, expected] : counts) {
        EXPECT_EQ(BuiltinChatResponder::CountTokens(text), expected) << "'" << text << "'";
    }

    const auto request = MakeAppChatRequest({.question = "hello"});
    const auto response = BuiltinChatResponder{}.Respond(request);
    std::int32_t prompt = 0;
    for (const auto* list : {&request.chatMessages, &request.FeelingsChats}) {
        for (const auto& message : *list) {
            prompt += BuiltinChatResponder::CountTokens(message.content);
        }
    }
    EXPECT_EQ(response.usage.prompt_tokens, prompt);
    EXPECT_EQ(response.usage.completion_tokens,
              BuiltinChatResponder::CountTokens(response.content) + BuiltinChatResponder::CountTokens(response.feeling));
    EXPECT_EQ(response.usage.total_tokens, response.usage.prompt_tokens + response.usage.completion_tokens);
}

TEST(BuiltinChatResponderTest, AnswersWithoutAPlayerName)
{
    auto request = MakeAppChatRequest({.player = "", .question = "hello"});
    ASSERT_EQ(request.stop, std::vector<std::string>{":"});
    EXPECT_EQ(BuiltinChatResponder{}.Respond(request).content,
              "Hello! It is so good to hear your voice. How has your day been?");
}

} // namespace
} // namespace companion::testing
