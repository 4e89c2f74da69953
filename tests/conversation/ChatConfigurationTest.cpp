/*
 * Checks that the prompt texts of three languages travel through JSON under fixed member names and
 * that ForLanguage picks one set of them. Json::Read fills a single ChatConfigurations holding one
 * set per language, Json::Write turns it back into text, and ForLanguage hands out one of those
 * same sets.
 */
#include <gtest/gtest.h>

#include "conversation/ChatConfigurations.h"

namespace companion {
namespace {

// The member spellings, odd ones included, are the JSON keys, so a field renamed in the structure
// would no longer pick up its text. The extra member Unused shows that an unknown key is skipped
// rather than refused.
TEST(ChatConfigurationTest, ReadsTheConfigurationForm) {
    const auto configurations = Json::Read<ChatConfigurations>(R"({
        "ChatConfiguration": {
            "BotDescription": "You are {BotName}.{QuotesDescriotion}",
            "BotDescryptionMessageRole": "system",
            "UserQuestionSufix": " Answer like {QuotedCharacter}.",
            "QuotesDescriotion": " Quote {QuotedCharacter}.",
            "FeelingSystem": "Classify.",
            "FeelingQuestion": "Pick one of {0} for: ",
            "AvailableCharacters": ["None", "Einstein"],
            "Unused": 1
        },
        "ChatConfiguration_Ro": {"BotDescription": "Ești {BotName}.", "AvailableCharacters": ["Niciunul", "Einstein"]},
        "ChatConfiguration_Sp": {"FeelingQuestion": "Elige {0}: "}
    })");
    const ChatConfiguration& english = configurations.ChatConfiguration;
    EXPECT_EQ(english.BotDescription, "You are {BotName}.{QuotesDescriotion}");
    EXPECT_EQ(english.BotDescryptionMessageRole, "system");
    EXPECT_EQ(english.UserQuestionSufix, " Answer like {QuotedCharacter}.");
    EXPECT_EQ(english.QuotesDescriotion, " Quote {QuotedCharacter}.");
    EXPECT_EQ(english.FeelingSystem, "Classify.");
    EXPECT_EQ(english.FeelingQuestion, "Pick one of {0} for: ");
    EXPECT_EQ(english.AvailableCharacters, (std::vector<std::string>{"None", "Einstein"}));
    EXPECT_EQ(configurations.ChatConfiguration_Ro.BotDescription, "Ești {BotName}.");
    // The Romanian object leaves this member out, and it reads as empty instead of taking over the
    // English text.
    EXPECT_EQ(configurations.ChatConfiguration_Ro.FeelingQuestion, "");
    EXPECT_EQ(configurations.ChatConfiguration_Sp.FeelingQuestion, "Elige {0}: ");
    EXPECT_TRUE(configurations.ChatConfiguration_Sp.AvailableCharacters.empty());
}

TEST(ChatConfigurationTest, WritesMembersNamedAsFieldsInOrder) {
    ChatConfigurations configurations;
    configurations.ChatConfiguration.BotDescription = "d";
    configurations.ChatConfiguration.AvailableCharacters = {"None"};
    const std::string text = Json::Write(configurations);
    // Members left empty are written too, so the full key order of one set can be compared as a
    // prefix.
    EXPECT_TRUE(text.starts_with(R"({"ChatConfiguration":{"BotDescription":"d","BotDescryptionMessageRole":"",)"
                                 R"("UserQuestionSufix":"","QuotesDescriotion":"","FeelingSystem":"",)"
                                 R"("FeelingQuestion":"","AvailableCharacters":["None"]},"ChatConfiguration_Ro":{)"))
        << text;
    EXPECT_NE(text.find(R"(},"ChatConfiguration_Sp":{)"), std::string::npos) << text;
}

TEST(ChatConfigurationTest, ForLanguagePicksTheLanguageWithEnglishAsFallback) {
    ChatConfigurations configurations;
    configurations.ChatConfiguration.BotDescription = "en";
    configurations.ChatConfiguration_Ro.BotDescription = "ro";
    configurations.ChatConfiguration_Sp.BotDescription = "sp";
    EXPECT_EQ(configurations.ForLanguage(Languages::English).BotDescription, "en");
    EXPECT_EQ(configurations.ForLanguage(Languages::Română).BotDescription, "ro");
    EXPECT_EQ(configurations.ForLanguage(Languages::Español).BotDescription, "sp");
    // No language has the number 7 here, and the English set is the answer rather than an error.
    EXPECT_EQ(configurations.ForLanguage(static_cast<Languages>(7)).BotDescription, "en");
}

}  // namespace
}  // namespace companion
