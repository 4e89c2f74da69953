/*
 * Exercises the wizard's two name pages and the keyboard helper inside a complete WizardWorld,
 * checking readiness, saving, localization and what a cancelled edit leaves behind. The fixture
 * signs in and lets loading finish, so each test starts on the first page with an empty store.
 * Some tests take a page component directly and pass it a local profile, without navigating;
 * others walk there with Next and Prev and read widgets by object path. The keyboard tests depend
 * on call order: a status of Visible opens an edit, and Canceled or Done ends it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/PlayerBotConfiguration.h"
#include "tests/wizard/WizardWorld.h"
#include "wizard/BotNameScreen.h"
#include "wizard/InputFiledSaveTextOnCloseKeyboard.h"
#include "wizard/PlayerNameScreen.h"

namespace companion {
namespace {

constexpr const char* kPlayerPage = "BotConfigurationMenu/PlayerNamePage";
constexpr const char* kBotPage = "BotConfigurationMenu/BotNamePage";

class NameScreenWorld : public ::testing::Test {
protected:
    // Start() asserts that loading ends; if that fails, the test body is skipped.
    void SetUp() override { world.Start(); }
    // Declared before the world, which keeps a reference to it and so must be destroyed first.
    FakeCloudKeyValueStore store;
    test::WizardWorld world{store};
};

using PlayerNameScreenTest = NameScreenWorld;
using BotNameScreenTest = NameScreenWorld;
using InputFiledSaveTextOnCloseKeyboardTest = NameScreenWorld;

TEST_F(PlayerNameScreenTest, ReadinessAndSavingTakeTheNameAsTyped) {
    auto& page = world.Get<PlayerNameScreen>(kPlayerPage);
    auto& input = world.Get<InputField>(std::string(kPlayerPage) + "/Input");
    struct Case {
        const char* typed;
        bool ready;
    };
    // Nothing is trimmed: a single space is a complete name, and " Ana " is stored with both
    // spaces.
    for (const Case c : {Case{"", false}, Case{" ", true}, Case{"A", true}, Case{"Ă", true}, Case{" Ana ", true}}) {
        input.text = c.typed;
        // A fresh profile per case, so has_value() tells whether this very save wrote the name.
        PlayerBotConfiguration profile;
        EXPECT_EQ(page.IsScreenReady(), c.ready) << '"' << c.typed << '"';
        EXPECT_EQ(page.SaveScreenConfiguration(profile), c.ready);
        EXPECT_EQ(profile.PlayerName.has_value(), c.ready);
        if (c.ready) {
            EXPECT_EQ(*profile.PlayerName, c.typed);
        }
    }
    // "Ă" takes two bytes in UTF-8, so a byte count would wrongly reach the minimum of 2.
    page.MinimumFilledInTextLength = 2;
    input.text = "Ă";
    EXPECT_FALSE(page.IsScreenReady()) << "one UTF-16 unit";
}

TEST_F(PlayerNameScreenTest, DeleteIsEnabledOnlyForANamedProfileAndTheWarningFollowsTheLanguage) {
    auto& page = world.Get<PlayerNameScreen>(kPlayerPage);
    PlayerBotConfiguration profile;
    // With neither name nor language set, the button is disabled and the texts are English.
    page.SetupScreen(profile);
    EXPECT_FALSE(page.DeletePlayerData->interactable);
    EXPECT_EQ(world.Text(std::string(kPlayerPage) + "/DeleteWarning"),
              "* All application data will be deleted permanently.");

    // The same page is set up again, so state left from the previous setup must be replaced.
    profile.PlayerName = "Ana";
    profile.Language = "Español";
    page.SetupScreen(profile);
    EXPECT_TRUE(page.DeletePlayerData->interactable);
    EXPECT_EQ(world.Get<InputField>(std::string(kPlayerPage) + "/Input").text, "Ana");
    EXPECT_EQ(world.Text(std::string(kPlayerPage) + "/DeleteWarning"),
              "Todos los datos de la aplicacion se eliminarán de forma permanente.");
    EXPECT_EQ(world.Text(std::string(kPlayerPage) + "/DeletePlayerData/Label"), "Borrar Cuenta");
    EXPECT_EQ(world.Text(std::string(kPlayerPage) + "/Title"), "Encantada de conocerte!");

    profile.Language = "Română";
    page.SetupScreen(profile);
    EXPECT_EQ(world.Text(std::string(kPlayerPage) + "/DeleteWarning"),
              "Toate datele aplicației vor fi șterse definitiv.");
    EXPECT_EQ(world.Text(std::string(kPlayerPage) + "/DeletePlayerData/Label"), "Șterge Contul");
}

TEST_F(BotNameScreenTest, TheMaskIsShownExactlyWhileThePageIs) {
    const std::string mask = "BotConfigurationMenu/SeeThroughMask";
    EXPECT_FALSE(world.Shown(mask));
    world.ClickNext();
    world.Type(std::string(kPlayerPage) + "/Input", "Ana");
    world.ClickNext();
    world.Click("BotConfigurationMenu/PlayerPronounsPage/Options/they");
    world.ClickNext();
    // Next only advances from a ready page, so this confirms that the name and pronoun were
    // accepted before the mask is checked.
    ASSERT_EQ(world.Counter(), "4/9");
    EXPECT_TRUE(world.Shown(mask));
    EXPECT_EQ(world.Text(std::string(kBotPage) + "/Title"), "");
    EXPECT_EQ(world.Text(std::string(kBotPage) + "/Subtitle"), "Choose my name");
    world.ClickPrev();
    EXPECT_FALSE(world.Shown(mask));
}

TEST_F(InputFiledSaveTextOnCloseKeyboardTest, CancellingTheKeyboardKeepsTheTypedName) {
    world.ClickNext();
    auto& input = world.Get<InputField>(std::string(kPlayerPage) + "/Input");
    world.Type(std::string(kPlayerPage) + "/Input", "Bob");
    input.SetKeyboardStatus(KeyboardStatus::Visible);
    // The field passes through "", "A" and "An" before "Ana"; the last text is the one to restore.
    input.SetTextFromUser("");
    for (const char* key : {"A", "n", "a"}) input.AppendTextFromUser(key);
    // The field reverts to "Bob" on cancel, and the helper puts the typed name back.
    input.SetKeyboardStatus(KeyboardStatus::Canceled);
    EXPECT_EQ(input.text, "Ana");
    // A later edit ended with Done is left alone.
    input.SetKeyboardStatus(KeyboardStatus::Visible);
    // If the helper still held "Ana" from the cancelled edit, it would overwrite "Anna" here.
    input.SetTextFromUser("Anna");
    input.SetKeyboardStatus(KeyboardStatus::Done);
    EXPECT_EQ(input.text, "Anna");
}

TEST_F(InputFiledSaveTextOnCloseKeyboardTest, ACancelWithNothingTypedLeavesTheName) {
    world.ClickNext();
    auto& input = world.Get<InputField>(std::string(kPlayerPage) + "/Input");
    world.Type(std::string(kPlayerPage) + "/Input", "Bob");
    input.SetKeyboardStatus(KeyboardStatus::Visible);
    // No text changed between Visible and Canceled, so there is no typed name to put back.
    input.SetKeyboardStatus(KeyboardStatus::Canceled);
    EXPECT_EQ(input.text, "Bob");
    // Nor does it come back at the end of a later edit.
    input.SetKeyboardStatus(KeyboardStatus::Visible);
    input.AppendTextFromUser("by");
    input.SetKeyboardStatus(KeyboardStatus::Done);
    EXPECT_EQ(input.text, "Bobby");
    // Everything erased and cancelled: the name from before the edit stays.
    input.SetKeyboardStatus(KeyboardStatus::Visible);
    // An empty text does not count as a typed name, so the field's own return to "Bobby" stands.
    input.SetTextFromUser("");
    input.SetKeyboardStatus(KeyboardStatus::Canceled);
    EXPECT_EQ(input.text, "Bobby");
}

}  // namespace
}  // namespace companion
