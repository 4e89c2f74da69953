/*
 * Checks the behaviour that wizard pages inherit from MenuScreen, using a bare page with a title
 * and a subtitle label. The fixture builds the page by hand and runs one frame to load the scene,
 * after which each test moves the manual clock itself. Highlight tests press, advance time and
 * compare the subtitle's colour and size with the initial look. The others check how texts follow
 * the profile's language and what the base does for checks a page doesn't supply.
 */
#include "wizard/MenuScreen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/PlayerBotConfiguration.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "tests/wizard/FrameScene.h"

namespace companion {
namespace {

constexpr Color kInitialColor{0.2f, 0.3f, 0.4f, 1.0f};
constexpr float kInitialSize = 40.0f;

// A page that only has the base's behaviour, with texts in the three languages.
class PlainPage : public MenuScreen {
public:
    // SetTexts takes English, Romanian and Spanish titles, then the subtitles in the same order.
    // Without a title, all three title strings are empty.
    void FillTexts(bool withTitle) {
        SetTexts(withTitle ? "Title" : "", withTitle ? "Titlu" : "", withTitle ? "Título" : "", "Sub", "Subtitlu",
                 "Subtítulo");
    }
};

class MenuScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject& object = world.scene.CreateObject("Page");
        page = &object.AddComponent<PlainPage>();
        title = &object.CreateChild("Title").AddComponent<RichTextLabel>();
        subtitle = &object.CreateChild("Subtitle").AddComponent<RichTextLabel>();
        // The look and the label pointers are set before the frame below, because that first frame
        // loads the scene.
        subtitle->color = kInitialColor;
        subtitle->fontSize = kInitialSize;
        page->TitleMessage = title;
        page->UnderTittleMessage = subtitle;
        world.Frame(0.1);
    }
    bool IsRed() const { return subtitle->color == MenuScreen::HighlightColor; }
    // The pulse scales the size by 1.1, from 40 to 44. The tolerance absorbs float rounding.
    bool IsLarge() const { return std::abs(subtitle->fontSize - kInitialSize * 1.1f) < 1e-4f; }
    // Compared exactly, so the highlight has to put back the original values; a size that is
    // merely close fails.
    bool IsInitial() const { return subtitle->color == kInitialColor && subtitle->fontSize == kInitialSize; }

    test::FrameScene world;
    PlainPage* page = nullptr;
    RichTextLabel* title = nullptr;
    RichTextLabel* subtitle = nullptr;
};

TEST_F(MenuScreenTest, TheHighlightIsRedForTwoSecondsAndPulsesFiveTimes) {
    page->HighlightMissingItemsInMenu();
    EXPECT_TRUE(IsRed());
    EXPECT_TRUE(IsLarge());
    EXPECT_EQ(MenuScreen::HighlightColor, (Color{0.7529412f, 0.22352941f, 0.16862746f, 1.0f}));

    std::vector<int> largeAt;  // tenths of a second after the press
    // Two tenths more than the highlight lasts, so a late extra pulse would be caught.
    for (int tenth = 1; tenth <= 22; ++tenth) {
        world.Frame(0.1);
        if (IsLarge()) largeAt.push_back(tenth);
        EXPECT_EQ(IsRed(), tenth < 20) << "at " << tenth / 10.0 << " s";
    }
    // A pulse takes 0.4 s: large for 0.2 s, then initial size for 0.2 s. The first starts at the
    // press, so tenths 1, 4 and 5 are large while 2 and 3 are not. Five pulses fill the two
    // seconds.
    EXPECT_THAT(largeAt, ::testing::ElementsAre(1, 4, 5, 8, 9, 12, 13, 16, 17));
    EXPECT_TRUE(IsInitial());
}

// Presses fall at 0, 0.5 and 1.2 s, so their highlights overlap. A later press must not take the
// red, enlarged look for the initial one.
TEST_F(MenuScreenTest, ThreePressesWithinTwoSecondsEndInTheInitialLook) {
    page->HighlightMissingItemsInMenu();
    world.Frame(0.5);
    page->HighlightMissingItemsInMenu();
    world.Frame(0.7);
    page->HighlightMissingItemsInMenu();
    EXPECT_TRUE(IsRed());
    // The last pair ends two seconds after the last press.
    for (int frame = 0; frame < 39; ++frame) world.Frame(0.05);
    EXPECT_GT(world.scene.Routines().Count(), 0u) << "the last press still pulses";
    world.Frame(0.05);
    world.Frame(0.05);
    EXPECT_EQ(world.scene.Routines().Count(), 0u);
    EXPECT_TRUE(IsInitial());
}

TEST_F(MenuScreenTest, HidingThePageWhileHighlightedAndShowingItAgainRestoresTheLook) {
    page->HighlightMissingItemsInMenu();
    world.Frame(0.1);
    ASSERT_TRUE(IsRed());
    page->GetObject().SetActive(false);
    // Longer than the two-second highlight, so its end passes while the page is hidden.
    world.Frame(3.0);
    page->GetObject().SetActive(true);
    // Checked before another frame runs: showing the page must already have restored the look. The
    // check after the next frame catches a pulse that carries on.
    EXPECT_TRUE(IsInitial());
    world.Frame(0.1);
    EXPECT_TRUE(IsInitial());
}

TEST_F(MenuScreenTest, TextsFollowTheLanguageAndAMissingTitleShowsEmpty) {
    struct Case {
        const char* language;
        bool withTitle;
        const char* title;
        const char* subtitle;
    };
    // Deutsch is not one of the three languages and gets the English texts.
    const std::vector<Case> cases{
        {"English", true, "Title", "Sub"},
        {"Română", true, "Titlu", "Subtitlu"},
        {"Español", true, "Título", "Subtítulo"},
        {"Deutsch", true, "Title", "Sub"},
        {"English", false, "", "Sub"},
        {"Română", false, "", "Subtitlu"},
        {"Español", false, "", "Subtítulo"},
    };
    for (const Case& c : cases) {
        page->FillTexts(c.withTitle);
        // Ensures that an empty title is really written; if the page skipped it, this text would
        // remain.
        title->text = "stale";
        PlayerBotConfiguration profile;
        profile.Language = c.language;
        EXPECT_TRUE(page->SetupScreen(profile));
        EXPECT_EQ(title->text, c.title) << c.language;
        EXPECT_EQ(subtitle->text, c.subtitle) << c.language;
    }
}

TEST_F(MenuScreenTest, APageWithoutItsOwnChecksFailsWithNotImplemented) {
    PlayerBotConfiguration profile;
    // Caught by hand because the message is checked as well as the type, which EXPECT_THROW alone
    // can't do.
    try {
        page->IsScreenReady();
        FAIL() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Not implemented");
    }
    EXPECT_THROW(page->SaveScreenConfiguration(profile), std::logic_error);
}

}  // namespace
}  // namespace companion
