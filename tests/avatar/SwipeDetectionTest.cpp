/*
 * Drives a SwipeDetection component with scripted touches in a scene stepped by hand, and checks
 * which paging calls come out. A test changes the scene's Input and then calls Frame(), which
 * advances the manual clock and steps the loop, so the component sees the change in that step. The
 * fake menu and chooser append a word per call, so comparing their lists checks target, count and
 * order at once. A swipe with both ends inside the area pages the chooser; the other swipes that
 * count page the menu.
 */
#include "avatar/SwipeDetection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/log/Log.h"
#include "platform/wizard/AvatarChooser.h"
#include "platform/wizard/SetupMenu.h"

namespace companion {
namespace {

// Records the paging it is asked for.
class FakeSetupMenu final : public SetupMenu {
public:
    // Tests flip the flag between frames to hide and show the wizard under a touch that is still
    // in progress.
    bool IsMenuVisible() const override { return visible; }
    void EscapePressed() override {}
    void EnterPressed() override {}
    Task<void> NextButtonClicked() override {
        calls.push_back("next");
        return Task<void>::FromResult();
    }
    Task<void> PrevButtonClicked() override {
        calls.push_back("prev");
        return Task<void>::FromResult();
    }
    bool visible = true;
    std::vector<std::string> calls;
};

// Its words differ from the menu's, so a failure message shows which of the two was paged.
class FakeAvatarChooser final : public AvatarChooser {
public:
    Task<void> NextButtonClicked() override {
        calls.push_back("next avatar");
        return Task<void>::FromResult();
    }
    Task<void> PrevButtonClicked() override {
        calls.push_back("prev avatar");
        return Task<void>::FromResult();
    }
    std::vector<std::string> calls;
};

class SwipeDetectionTest : public ::testing::Test {
protected:
    // The links are set before the first Frame(), so the component never steps without them. The
    // area's y range starts at 500: touches at y 100 miss it and touches at y 600 can hit it.
    void SetUp() override {
        area = &scene.CreateObject("MaskChooseAvatar");
        area->AddComponent<RectTransform>().rect = Rect{100.0f, 500.0f, 400.0f, 300.0f};  // x 100 ... 500
        swipe = &scene.CreateObject("SwipeDetection").AddComponent<SwipeDetection>();
        swipe->BotConfigurationMenuController = &menu;
        swipe->BotAvatar = &chooser;
        swipe->maskChooseAvatar = area;
        Frame();
    }
    void Frame() {
        // Time moves before the step, so the step already runs at the new time.
        clock.Advance(std::chrono::milliseconds(16));
        loop.Step();
    }
    Input& In() { return scene.GetInput(); }
    // A touch from `from` through the x positions of `path`, one frame each, then lifted there.
    void Drag(Vector2 from, const std::vector<float>& path) {
        In().BeginTouch(1, from);
        // The start gets a frame of its own; the component has to see where the touch began before
        // it moves.
        Frame();
        Vector2 at = from;
        for (const float x : path) {
            at = {x, from.y};
            In().MoveTouch(1, at);
            Frame();
        }
        In().EndTouch(1, at);
        Frame();
        // After the lift two frames pass, the same wait after which a later test finds
        // TouchCount() at 0, so the next Drag can use touch id 1 again.
        Frame();
    }

    // Both fakes are declared before the scene and so destroyed after it, because the component in
    // the scene holds pointers to them.
    FakeSetupMenu menu;
    FakeAvatarChooser chooser;
    ManualClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
    SceneObject* area = nullptr;
    SwipeDetection* swipe = nullptr;
};

// Distance counts from where the touch began, not from the last frame: 800 to 760 is 40 and does
// nothing, and the further 10 to 750 completes the 50.
TEST_F(SwipeDetectionTest, FiftyPixelsMakeOneSwipePerTouch) {
    Drag({800.0f, 100.0f}, {751.0f});  // 49 pixels to the left
    EXPECT_TRUE(menu.calls.empty());

    In().BeginTouch(1, {800.0f, 100.0f});
    Frame();
    In().MoveTouch(1, {760.0f, 100.0f});
    Frame();
    EXPECT_TRUE(menu.calls.empty());
    In().MoveTouch(1, {750.0f, 100.0f});  // 50 pixels
    Frame();
    EXPECT_EQ(menu.calls, std::vector<std::string>{"next"}) << "at the frame it reaches 50 pixels";
    EXPECT_EQ(swipe->currentSwipeDirection, SwipeDirection::SwipeDirectionLeft);
    // Following ends with the swipe itself, while the finger is still down. This is what keeps the
    // later moves from paging again.
    EXPECT_FALSE(swipe->fingerDown);
    // These moves include jumps of 300 to the left and 600 to the right, each well over the
    // threshold.
    for (const float x : {600.0f, 300.0f, 900.0f, 1000.0f}) {
        In().MoveTouch(1, {x, 100.0f});
        Frame();
    }
    In().EndTouch(1, {1000.0f, 100.0f});
    Frame();
    EXPECT_EQ(menu.calls, std::vector<std::string>{"next"}) << "however far it then travels";

    Drag({300.0f, 100.0f}, {350.0f});
    EXPECT_EQ(menu.calls, (std::vector<std::string>{"next", "prev"}));
    EXPECT_TRUE(chooser.calls.empty());
}

// Both ends of the swipe decide the target. From 450 to 550 the touch starts inside but ends past
// the right edge at 500, so the menu gets "prev".
TEST_F(SwipeDetectionTest, ASwipeInsideTheChooserAreaPagesTheAvatars) {
    struct Case {
        Vector2 from;
        float to;
        std::vector<std::string> menuCalls;
        std::vector<std::string> chooserCalls;
    };
    const std::vector<Case> cases = {
        {{200.0f, 600.0f}, 300.0f, {}, {"prev avatar"}},  // inside, to the right
        {{450.0f, 600.0f}, 400.0f, {}, {"next avatar"}},  // inside, to the left
        {{100.0f, 500.0f}, 500.0f, {}, {"prev avatar"}},  // the borders belong to the area
        {{50.0f, 600.0f}, 150.0f, {"prev"}, {}},          // starts outside
        {{450.0f, 600.0f}, 550.0f, {"prev"}, {}},         // ends outside
    };
    for (const Case& c : cases) {
        // The fakes keep adding to their lists, so both are emptied before the next case.
        menu.calls.clear();
        chooser.calls.clear();
        Drag(c.from, {c.to});
        EXPECT_EQ(menu.calls, c.menuCalls) << c.from.x << " -> " << c.to;
        EXPECT_EQ(chooser.calls, c.chooserCalls) << c.from.x << " -> " << c.to;
    }
    // Repeats the first case, 200 to 300 at y 600, with the area inactive: the same touch now goes
    // to the menu.
    area->SetActive(false);
    chooser.calls.clear();
    menu.calls.clear();
    Drag({200.0f, 600.0f}, {300.0f});
    EXPECT_EQ(menu.calls, std::vector<std::string>{"prev"}) << "a hidden area pages the wizard";
    EXPECT_TRUE(chooser.calls.empty());
}

// With the menu visible, the first drag would page the menu and the second the chooser.
TEST_F(SwipeDetectionTest, NothingHappensWhileTheWizardIsHidden) {
    menu.visible = false;
    Drag({800.0f, 100.0f}, {700.0f, 600.0f});
    Drag({200.0f, 600.0f}, {300.0f});
    EXPECT_TRUE(menu.calls.empty());
    EXPECT_TRUE(chooser.calls.empty());
    EXPECT_FALSE(swipe->fingerDown);
}

TEST_F(SwipeDetectionTest, AFollowedTouchThatEndedWhileTheWizardWasHiddenIsLetGo) {
    In().BeginTouch(1, {800.0f, 100.0f});
    Frame();
    ASSERT_TRUE(swipe->fingerDown);
    menu.visible = false;
    // The touch ends while the wizard is hidden, so fingerDown may still be set from before when
    // the menu shows again.
    In().EndTouch(1, {800.0f, 100.0f});
    Frame();
    Frame();
    ASSERT_EQ(In().TouchCount(), 0);
    menu.visible = true;
    LogCapture log;
    // A mouse click arrives with no touch present. Reading a touch now would leave a line in the
    // log, so the capture starts before the click.
    In().PressMouseButton(MouseButton::Primary);
    In().ReleaseMouseButton(MouseButton::Primary);
    Frame();
    Frame();
    EXPECT_TRUE(log.ConsoleLines().empty()) << "no touch is read when there is none";
    EXPECT_FALSE(swipe->fingerDown);
    Drag({800.0f, 100.0f}, {700.0f});
    EXPECT_EQ(menu.calls, std::vector<std::string>{"next"}) << "the next touch is followed afresh";
}

TEST_F(SwipeDetectionTest, DisablingStopsFollowingTheTouch) {
    In().BeginTouch(1, {800.0f, 100.0f});
    Frame();
    ASSERT_TRUE(swipe->fingerDown);
    swipe->SetEnabled(false);
    // Checked without a Frame() in between: disabling clears the flag at once.
    EXPECT_FALSE(swipe->fingerDown);
    swipe->SetEnabled(true);
    // The move covers 100 pixels, enough for a swipe, but no new touch began after enabling.
    In().MoveTouch(1, {700.0f, 100.0f});
    Frame();
    EXPECT_TRUE(menu.calls.empty()) << "the touch began before; it is not followed again";
}

}  // namespace
}  // namespace companion
