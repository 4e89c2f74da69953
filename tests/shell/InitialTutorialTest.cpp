/*
 * Checks when the welcome panel appears, in which language, and what makes it go away for good.
 * The fixture joins the speak button's scene with a fake setup menu and a settings store in a
 * temporary directory. Closing the menu shows the panel and opening it hides the panel, as long as
 * InitialTutorialConsumed is not set. The panel's close button or a press of the speak button sets
 * that key, after which closing the menu no longer brings the panel back.
 */
#include "shell/InitialTutorial.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/MainThread.h"
#include "platform/engine/Settings.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "tests/conversation/SpeakButtonScene.h"
#include "tests/support/FakeSetupMenu.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion {
namespace {

// Held in a base class listed before SpeakButtonScene, because bases are constructed in order: the
// thread is bound and the settings exist before the scene is built, and they are destroyed after
// it. Within the struct the same rule puts binding first and directory before the settings that
// use its path.
struct TutorialDoubles {
    // The settings store belongs to the main thread, so the test's thread is made it first.
    struct MainThreadBinding {
        MainThreadBinding() { MainThread::BindCurrentThread(); }
    } binding;
    TemporaryDirectory directory;
    Settings settings{directory.Path()};
    test::FakeSetupMenu menu;
};

// The speak button's scene with the welcome panel wired as the app wires it: the component on an
// active object, its Root a hidden child with the two labels and the close button.
class InitialTutorialTest : public ::testing::Test, protected TutorialDoubles, public turn_test::SpeakButtonScene {
protected:
    // Runs before the first frame, so the component has its references by the time a test calls
    // Start().
    void SetUp() override {
        SceneObject& holder = scene.CreateObject("InitialTutorial");
        tutorial = &holder.AddComponent<InitialTutorial>(settings);
        root = &holder.CreateChild("Panel");
        title = &root->CreateChild("TitleText").AddComponent<RichTextLabel>();
        subtitle = &root->CreateChild("SubtitleText").AddComponent<RichTextLabel>();
        close = &root->CreateChild("CloseInitialTutorialButton").AddComponent<Button>();
        // The panel starts hidden, so a test that finds it shown knows that the component did it.
        root->SetActive(false);
        tutorial->ConfigurationManager = configuration;
        tutorial->BotConfigurationMenuController = &menu;
        tutorial->SpeechButton = button;
        tutorial->Root = root;
        tutorial->CloseInitialTutorialButton = close;
        tutorial->TitleText = title;
        tutorial->SubtitleText = subtitle;
    }
    // Passing nullopt sets no language and just runs the frame.
    void Start(std::optional<std::string> language = "English") {
        if (language) SetLanguage(*language);
        Frame();
    }
    // A whole press of the speak button, as the front-end reports it.
    void PressSpeakButton() {
        PointerDown();
        Frame(0.5);
        PointerUp();
        Frame();
    }
    bool Shown() const { return root->ActiveSelf(); }
    // Opens a second Settings on the same directory, so the check passes only if the value was
    // really written to the store and not merely kept in the component's own instance.
    bool Consumed() const { return Settings(directory.Path()).GetInt("InitialTutorialConsumed") == 1; }

    InitialTutorial* tutorial = nullptr;
    SceneObject* root = nullptr;
    RichTextLabel* title = nullptr;
    RichTextLabel* subtitle = nullptr;
    Button* close = nullptr;
};

TEST_F(InitialTutorialTest, TheTextsOfEachLanguageAreExact) {
    struct Case {
        std::optional<std::string> language;
        std::string title;
        std::string subtitle;
    };
    const std::string english =
        "Simply <color=#2980B9>press and hold the<size=65><sprite=15><size=40> button<color=#2C3E50>. It's that easy!";
    // An absent profile and the unaccented "Romana" both expect the English text; only the exact
    // "Română" selects Romanian. The literals are split after some escapes because a hex escape
    // takes in every hex digit that follows: the "a" of "as" or the "c" of "cil" would otherwise
    // become part of the byte before it.
    const std::vector<Case> cases{
        {"English", "Welcome! <sprite=0>", english},
        {std::nullopt, "Welcome! <sprite=0>", english},
        {"Romana", "Welcome! <sprite=0>", english},
        {"Română", "Bine ai venit! <sprite=0>",
         "\xC8\x9Aine ap\xC4\x83sat <size=65><sprite=15><size=40> pentru a vorbi. Este at\xC3\xA2t de usor!"},
        // The closing phrase is held together by three no-break spaces (C2 A0).
        {"Español", "Bienvenido! <sprite=0>",
         "Simplemente <color=#2980B9>mantenga presionado <size=65><sprite=15><size=40><color=#2C3E50>. "
         "Es\xC2\xA0"
         "as\xC3\xAD\xC2\xA0"
         "de\xC2\xA0"
         "f\xC3\xA1"
         "cil!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.value_or("(no profile)"));
        if (c.language) {
            SetLanguage(*c.language);
        } else {
            // The previous row left a profile behind, so it has to be removed for this row to test
            // the fallback.
            configuration->ClearPlayerBotConfiguration();
        }
        Frame();
        menu.Close();
        EXPECT_TRUE(Shown());
        EXPECT_EQ(title->text, c.title);
        EXPECT_EQ(subtitle->text, c.subtitle);
        // Hides the panel again, so the next row's check that it is shown cannot pass on the state
        // left by this one.
        menu.Open();
        EXPECT_FALSE(Shown());
    }
}

TEST_F(InitialTutorialTest, ShownWhenTheWizardClosesAndHiddenWhileItIsOpen) {
    Start("Español");
    EXPECT_FALSE(Shown()) << "hidden at start";
    menu.FinishFirstRun();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(title->text, "Bienvenido! <sprite=0>");

    menu.Open();  // edited from the main screen
    EXPECT_FALSE(Shown());
    menu.Close();
    EXPECT_TRUE(Shown()) << "the key is still absent, so it comes back";
    EXPECT_FALSE(Consumed());
}

TEST_F(InitialTutorialTest, ItsCloseButtonClosesItForGood) {
    Start();
    menu.FinishFirstRun();
    ASSERT_TRUE(close->Click());
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(Consumed());
    menu.Open();
    menu.Close();
    EXPECT_FALSE(Shown());
}

TEST_F(InitialTutorialTest, APressOfTheSpeakButtonClosesItForGoodAndIsNoLongerListenedTo) {
    Start();
    // Counted after the first frame, when the tutorial is already listening. The scene may have
    // listeners of its own, so the test compares with this count less one instead of with zero.
    const std::size_t listeners = button->OnPointerDownEvent.SubscriberCount();
    menu.FinishFirstRun();
    PressSpeakButton();
    // The press that closes the panel still reaches the button's normal handling and is not
    // swallowed.
    EXPECT_EQ(pressEvents, 1);
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(Consumed());
    EXPECT_EQ(button->OnPointerDownEvent.SubscriberCount(), listeners - 1);
    menu.Open();
    menu.Close();
    EXPECT_FALSE(Shown());
}

// The tutorial listens from the start and not from its first showing: this press sets the key, so
// the end of the first run shows nothing.
TEST_F(InitialTutorialTest, APressBeforeItWasEverShownAlsoConsumesIt) {
    Start();
    PressSpeakButton();
    EXPECT_TRUE(Consumed());
    menu.FinishFirstRun();
    EXPECT_FALSE(Shown());
}

TEST_F(InitialTutorialTest, APressWhileTheWizardHidesItAlsoConsumesIt) {
    Start();
    // Closing and reopening the menu shows the panel once and then hides it, so the press arrives
    // while it is hidden but not yet consumed.
    menu.Close();
    menu.Open();
    PressSpeakButton();
    EXPECT_TRUE(Consumed());
    menu.Close();
    EXPECT_FALSE(Shown());
}

TEST_F(InitialTutorialTest, NeverShownOnceConsumed) {
    // Stored before the first frame, as if an earlier run of the app had consumed it.
    settings.SetInt("InitialTutorialConsumed", 1);
    Start();
    menu.FinishFirstRun();
    EXPECT_FALSE(Shown());
    menu.StartWithStoredProfile();
    EXPECT_FALSE(Shown());
    // The title was not filled in either, so the component stops before it sets the texts.
    EXPECT_TRUE(title->text.empty());
}

}  // namespace
}  // namespace companion
