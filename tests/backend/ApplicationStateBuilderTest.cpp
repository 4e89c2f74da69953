// ApplicationStateBuilder: the configuration texts work the way the app uses them, in all three
// languages, and tailoring by country never breaks them.

#include "backend/ApplicationStateBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/text/FormatError.h"
#include "tests/backend/AppChatRequest.h"

namespace companion::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The loops below run over this list, so a language missing here goes untested.
const std::vector<Languages> AllLanguages{Languages::English, Languages::Română, Languages::Español};

// Runs the configured texts through the same replacing and formatting as MakeAppChatRequest. A
// stray brace in a text would make it an invalid format string.
TEST(ApplicationStateBuilderTest, PromptsFormatAsTheAppUsesThemInEveryLanguage) {
    const ApplicationStateBuilder builder{BackendOptions{}};
    const auto state = builder.Build("Romania", "Europe");
    for (const Languages language : AllLanguages) {
        // "None" makes the request empty the quotes pattern, and "Yoda" makes it fill the pattern
        // in.
        for (const std::string quoted : {"None", "Yoda"}) {
            // Names holding braces must read literally, as the app escapes them.
            const AppChat chat{.language = language, .player = "A{0}na", .bot = "M}ax", .quoted = quoted};
            SCOPED_TRACE(std::string(LanguageName(language)) + " quoting " + quoted);
            ChatRequest request;
            ASSERT_NO_THROW(request = MakeAppChatRequest(chat, state));
            const std::string& system = request.chatMessages.front().content;
            // Unescaped, the {0} in the name would take the date and read "A12/3/2024 18:05na";
            // the lone brace in the bot's name would break the format string.
            EXPECT_THAT(system, HasSubstr("A{0}na"));
            EXPECT_THAT(system, HasSubstr("M}ax"));
            EXPECT_THAT(system, HasSubstr("12/3/2024 18:05"));
            EXPECT_THAT(system, Not(HasSubstr("{QuotesDescriotion}")));
            // The name must be present when quoting and absent otherwise, so one comparison covers
            // both rounds.
            EXPECT_EQ(system.find("Yoda") != std::string::npos, quoted == "Yoda");
            // The last feelings message is the user's question, with the language's list put in
            // place of {0}.
            EXPECT_THAT(request.FeelingsChats.back().content, HasSubstr(FeelingsList(language)));
        }
    }
}

TEST(ApplicationStateBuilderTest, CharacterListsAreParallelAndStartWithNoCharacter) {
    const auto chats = ApplicationStateBuilder{BackendOptions{}}.Build("Unkown", "Unkown").ChatConfigurations;
    const auto& english = chats.ChatConfiguration.AvailableCharacters;
    ASSERT_GT(english.size(), 1u);
    // The first entry differs by language, "No Custumization" in English and "None" in the other
    // two. MakeAppChatRequest takes either one as not quoting, so renaming an entry here means
    // changing that check too.
    EXPECT_EQ(english.front(), "No Custumization");
    for (const auto* other : {&chats.ChatConfiguration_Ro, &chats.ChatConfiguration_Sp}) {
        EXPECT_EQ(other->AvailableCharacters.size(), english.size());
        EXPECT_EQ(other->AvailableCharacters.front(), "None");
    }
    for (const Languages language : AllLanguages) {
        const auto& config = chats.ForLanguage(language);
        EXPECT_EQ(config.BotDescryptionMessageRole, "system");
        // ReplaceAllIn does nothing when a pattern is absent, so a misspelled one would drop the
        // name without an error. These checks catch that.
        EXPECT_THAT(config.BotDescription, HasSubstr("{BotName}"));
        EXPECT_THAT(config.BotDescription, HasSubstr("{PlayerName}"));
        EXPECT_THAT(config.UserQuestionSufix, HasSubstr("{QuotedCharacter}"));
        EXPECT_THAT(config.FeelingQuestion, HasSubstr("{0}"));
    }
}

TEST(ApplicationStateBuilderTest, KnownCountryTailorsEveryLanguageAndOddCountriesTailorNothing) {
    const ApplicationStateBuilder builder{BackendOptions{}};
    // The untailored texts serve as the baseline for the odd countries below.
    const auto plain = builder.Build("Unkown", "Unkown").ChatConfigurations;
    const auto tailored = builder.Build("Côte d'Ivoire", "Africa").ChatConfigurations;
    // The added sentence still holds the {PlayerName} pattern, because the name is filled in
    // later, when a request is built. The accent and the apostrophe in the country must come
    // through unchanged.
    EXPECT_THAT(tailored.ChatConfiguration.BotDescription, HasSubstr(" {PlayerName} lives in Côte d'Ivoire."));
    EXPECT_THAT(tailored.ChatConfiguration_Ro.BotDescription, HasSubstr(" {PlayerName} locuiește în Côte d'Ivoire."));
    EXPECT_THAT(tailored.ChatConfiguration_Sp.BotDescription, HasSubstr(" {PlayerName} vive en Côte d'Ivoire."));

    // Braces would act as format items in the description. The list also covers control
    // characters, bytes that are not valid UTF-8 and a name one character over the limit of 64.
    // The string with a zero byte needs its length of 8 given, or it would end after "Rom".
    const std::vector<std::string> untailored{
        "",
        "Unkown",
        "{0}",
        "Rom{ania",
        "Romania}",
        "Roma\nnia",
        std::string("Rom\0ania", 8),
        "\xc3\x28",
        std::string(65, 'x'),
    };
    for (const auto& country : untailored) {
        const auto chats = builder.Build(country, "Europe").ChatConfigurations;
        for (const Languages language : AllLanguages) {
            // The continent differs from the baseline's here, so equal texts also show that
            // "Europe" alone tailors nothing.
            EXPECT_EQ(chats.ForLanguage(language).BotDescription, plain.ForLanguage(language).BotDescription)
                << "country '" << country << "'";
        }
        // Builds a whole request from the country, so a brace that slipped through would fail in
        // the formatting.
        EXPECT_NO_THROW(MakeAppChatRequest({.country = country})) << "country '" << country << "'";
    }
    // Exactly 64 characters still pass unchanged, the last length before the refused 65.
    EXPECT_EQ(ApplicationStateBuilder::UsableCountry(std::string(64, 'x')), std::string(64, 'x'));
}

TEST(ApplicationStateBuilderTest, SpeechEngineAndModelSettings) {
    BackendOptions local;
    const auto localState = ApplicationStateBuilder{local}.Build("Unkown", "Unkown");
    // Without cloud speech the state still carries a key, and it must not be the text
    // "YourSubscriptionKey".
    EXPECT_EQ(localState.CognitiveConfiguration.CognitiveRegion, "local");
    EXPECT_FALSE(localState.CognitiveConfiguration.CognitiveApiKey.empty());
    EXPECT_NE(localState.CognitiveConfiguration.CognitiveApiKey, "YourSubscriptionKey");
    EXPECT_EQ(localState.OpenAiConfiguration.OpenAiModel, "builtin");

    BackendOptions cloud;
    cloud.speech = {"westeurope", "speech-key"};
    cloud.responder = BackendOptions::Responder::OpenAi;
    cloud.openAi.model = "gpt-test";
    // The speech key below is handed on in the state, but this one must stay in the backend.
    cloud.openAi.apiKey = "sk-never-sent";
    const auto cloudState = ApplicationStateBuilder{cloud}.Build("Unkown", "Unkown");
    EXPECT_EQ(cloudState.CognitiveConfiguration.CognitiveRegion, "westeurope");
    EXPECT_EQ(cloudState.CognitiveConfiguration.CognitiveApiKey, "speech-key");
    EXPECT_EQ(cloudState.OpenAiConfiguration.OpenAiModel, "gpt-test");
    EXPECT_EQ(cloudState.OpenAiConfiguration.OpenAiKey, "");
    // Searches the whole written state, so the key is found in whichever field it might turn up.
    EXPECT_EQ(Json::Write(cloudState).find("sk-never-sent"), std::string::npos);
}

}  // namespace
}  // namespace companion::testing
