#include "wizard/QuotedCelebrityScreen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/PlayerBotConfiguration.h"
#include "tests/wizard/WizardWorld.h"
#include "wizard/OptionToggleList.h"

namespace companion {
namespace {

using ::testing::ElementsAre;

constexpr const char* kPage = "BotConfigurationMenu/QuotedCelebrityPage";

class QuotedCelebrityScreenTest : public ::testing::Test {
protected:
    void SetUp() override { world.Start(); }
    QuotedCelebrityScreen& page() { return world.Get<QuotedCelebrityScreen>(kPage); }
    OptionToggleList& options() { return world.Get<OptionToggleList>(std::string(kPage) + "/Options"); }

    FakeCloudKeyValueStore store;
    test::WizardWorld world{store};
};

TEST_F(QuotedCelebrityScreenTest, InRomanianTheOptionsAndTextsAreRomanianAndSavingKeepsTheEnglishValue) {
    PlayerBotConfiguration profile;
    profile.Language = "Română";
    profile.QuotedCharacter = "Marie Curie";
    page().SetupScreen(profile);
    EXPECT_EQ(world.Text(std::string(kPage) + "/Title"), "Personalizează răspunsurile");
    EXPECT_EQ(world.Text(std::string(kPage) + "/Subtitle"),
              "Primește răspunsuri inspirate de celebritățile tale preferate.");
    EXPECT_THAT(world.Text(std::string(kPage) + "/Disclaimer"), ::testing::StartsWith("Toate personajele"));
    EXPECT_THAT(options().GetSelectedValuesLocalized(), ElementsAre("Marie Curie Ro"));
    PlayerBotConfiguration saved;
    EXPECT_TRUE(page().SaveScreenConfiguration(saved));
    EXPECT_EQ(saved.QuotedCharacter, "Marie Curie");
    EXPECT_EQ(saved.QuotedCharacter_loc, "Marie Curie Ro");
}

TEST_F(QuotedCelebrityScreenTest, ACelebrityMissingFromTheListSelectsNothing) {
    PlayerBotConfiguration profile;
    profile.QuotedCharacter = "Nobody Known";
    page().SetupScreen(profile);
    EXPECT_FALSE(page().IsScreenReady());
    PlayerBotConfiguration untouched;
    EXPECT_FALSE(page().SaveScreenConfiguration(untouched));
    EXPECT_EQ(untouched.QuotedCharacter, "None");
}

TEST_F(QuotedCelebrityScreenTest, TheDisclaimerFollowsTheLanguageAndAnyOtherIsEnglish) {
    struct Case {
        const char* language;
        const char* start;
    };
    for (const Case c : {Case{"Español", "Todos los personajes"}, Case{"English", "All characters"},
                         Case{"Deutsch", "All characters"}}) {
        PlayerBotConfiguration profile;
        profile.Language = c.language;
        page().SetupScreen(profile);
        EXPECT_THAT(world.Text(std::string(kPage) + "/Disclaimer"), ::testing::StartsWith(c.start)) << c.language;
    }
}

}  // namespace
}  // namespace companion
