/*
 * Drives the celebrity page of the wizard directly through SetupScreen and
 * SaveScreenConfiguration, without clicking through the pages before it. A WizardWorld first signs
 * in and loads, because the celebrity names come from the scripted backend configuration. Each
 * test then hands the page a profile and checks the texts, the selected option or the record
 * written back.
 */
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
    // Start runs frames until the loading screen is hidden, so the configuration has arrived
    // before a test calls SetupScreen.
    void SetUp() override { world.Start(); }
    QuotedCelebrityScreen& page() { return world.Get<QuotedCelebrityScreen>(kPage); }
    OptionToggleList& options() { return world.Get<OptionToggleList>(std::string(kPage) + "/Options"); }

    // Declared before the world, which keeps a reference to it, and so destroyed after it.
    FakeCloudKeyValueStore store;
    test::WizardWorld world{store};
};

// Marie Curie is third in the English list and "Marie Curie Ro" third in the Romanian one. The
// page has to show the Romanian name yet write both forms.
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
    // A fresh record, so the names checked below can only come from the page and not from the
    // input profile.
    PlayerBotConfiguration saved;
    EXPECT_TRUE(page().SaveScreenConfiguration(saved));
    EXPECT_EQ(saved.QuotedCharacter, "Marie Curie");
    EXPECT_EQ(saved.QuotedCharacter_loc, "Marie Curie Ro");
}

// The name is in none of the backend's lists, so the page is not ready and saving must return
// false with the record still at its default "None".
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
    const std::string english =
        "All characters and responses in the app, including those based on real people, are fictional. The AI does not "
        "impersonate or respond on behalf of these individuals, nor can it understand their emotions or motivations. "
        "It's important to note that some responses may contain inaccurate or incorrect information.";
    const std::string spanish =
        "Todos los personajes y respuestas de la aplicación, incluidos los basados en personas reales, son ficticios. "
        "La IA no suplanta ni responde en nombre de estas personas, ni puede comprender sus emociones o motivaciones. "
        "Es importante tener en cuenta que algunas respuestas pueden contener información inexacta o incorrecta.";
    const std::string romanian =
        "Toate personajele și răspunsurile din aplicație, inclusiv cele bazate pe oameni reali, sunt fictive. Ai-ul nu "
        "își asumă identitatea, nu răspunde în numele acestor indivizi și nici nu le poate înțelege emoțiile sau "
        "motivațiile. Unele răspunsuri pot conține informații inexacte sau incorecte.";
    // The text is held by reference, which works because the three strings outlive the loop.
    struct Case {
        const char* language;
        const std::string& text;
    };
    // The same page is set up four times, so each pass must replace the text of the one before.
    // "Deutsch" stands for a language without its own text.
    for (const Case& c :
         {Case{"Español", spanish}, Case{"Română", romanian}, Case{"English", english}, Case{"Deutsch", english}}) {
        PlayerBotConfiguration profile;
        profile.Language = c.language;
        page().SetupScreen(profile);
        EXPECT_EQ(world.Text(std::string(kPage) + "/Disclaimer"), c.text) << c.language;
    }
}

}  // namespace
}  // namespace companion
