/*
 * Checks the wizard's first page, where a language is picked and the page's own texts change with
 * it. The fixture starts a full wizard, and the tests read labels by scene path. They cover the
 * first-run state, clicks on the options, and a profile passed in through SetupScreen and read
 * back through SaveScreenConfiguration.
 */
#include "wizard/LanguageScreen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/PlayerBotConfiguration.h"
#include "tests/wizard/WizardWorld.h"
#include "wizard/OptionToggleList.h"

namespace companion {
namespace {

using ::testing::ElementsAre;

// Scene path of the page; the child paths used below are appended to it.
constexpr const char* kScreen = "BotConfigurationMenu/LanguagePage";

class LanguageScreenTest : public ::testing::Test {
protected:
    void SetUp() override { world.Start(); }
    // Takes a path relative to the page, so Text("Title") reads
    // BotConfigurationMenu/LanguagePage/Title.
    std::string Text(const std::string& child) { return world.Text(std::string(kScreen) + "/" + child); }

    FakeCloudKeyValueStore store;
    test::WizardWorld world{store};
};

TEST_F(LanguageScreenTest, FirstRunOpensInEnglishWithEnglishSelectedAndReady) {
    EXPECT_EQ(Text("Title"), "Welcome!");
    EXPECT_EQ(Text("Subtitle"), "Choose the application language");
    EXPECT_EQ(Text("PrivacyButton/Label"), "Privacy Policy");
    EXPECT_EQ(Text("TermsButton/Label"), "Terms of Use");
    EXPECT_THAT(world.Get<OptionToggleList>(std::string(kScreen) + "/Options").GetSelectedValuesEn(),
                ElementsAre("English"));
    EXPECT_TRUE(world.Get<LanguageScreen>(kScreen).IsScreenReady());
}

TEST_F(LanguageScreenTest, APickRelabelsThePageAtOnceInEachLanguage) {
    struct Case {
        const char* language;
        const char* title;
        const char* subtitle;
        const char* privacy;
        const char* terms;
    };
    // English is already selected on a first run, so it comes last: by then its click is a real
    // change from Română.
    const std::vector<Case> cases{
        {"Español", "Bienvenido!", "Elige el idioma de la app", "Política de Privacidad", "Condiciones de Uso"},
        {"Română", "Bine ai venit!", "Alege limba aplicației", "Politică de Confidențialitate", "Termeni și Condiții"},
        {"English", "Welcome!", "Choose the application language", "Privacy Policy", "Terms of Use"},
    };
    std::vector<std::string> raised;
    // The handler writes to raised by reference, so raised is declared first and outlives the
    // subscription.
    auto subscription = world.Get<LanguageScreen>(kScreen).LanguageSelectedEvent.Subscribe(
        [&](const std::string& language) { raised.push_back(language); });
    for (const Case& c : cases) {
        world.Click(std::string(kScreen) + "/Options/" + c.language, 0);
        EXPECT_EQ(Text("Title"), c.title);
        EXPECT_EQ(Text("Subtitle"), c.subtitle);
        EXPECT_EQ(Text("PrivacyButton/Label"), c.privacy);
        EXPECT_EQ(Text("TermsButton/Label"), c.terms);
    }
    EXPECT_THAT(raised, ElementsAre("Español", "Română", "English"));
    // Next is not clicked in this test, so the profile under construction must follow the picks
    // themselves.
    EXPECT_EQ(world.controller->BotConfigurationUnderConstruction()->Language, "English");
}

// The profile goes straight to the page without a click, so both the texts and the selected option
// must come from SetupScreen.
TEST_F(LanguageScreenTest, SetupShowsTheProfilesLanguage) {
    PlayerBotConfiguration profile;
    profile.Language = "Română";
    world.Get<LanguageScreen>(kScreen).SetupScreen(profile);
    EXPECT_EQ(Text("Title"), "Bine ai venit!");
    EXPECT_THAT(world.Get<OptionToggleList>(std::string(kScreen) + "/Options").GetSelectedValuesEn(),
                ElementsAre("Română"));
    // A fresh profile, so the Română checked below can only have been written by the save.
    PlayerBotConfiguration saved;
    EXPECT_TRUE(world.Get<LanguageScreen>(kScreen).SaveScreenConfiguration(saved));
    EXPECT_EQ(saved.Language, "Română");
}

}  // namespace
}  // namespace companion
