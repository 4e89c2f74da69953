/*
 * Feeds raw key, mouse and touch reports into a scene's Input and checks the per-frame values it
 * makes of them. A report only becomes readable once a frame is stepped, so the tests go in the
 * order report, Frame(), read. Reports that contradict the known touches are the exception: they
 * throw at the call itself. Within a test, later sections start from the state the earlier ones
 * left behind.
 */
#include "platform/engine/Input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/platform/engine/EngineTestSupport.h"

namespace companion::testing {
namespace {

class InputTest : public ::testing::Test, public EngineFixture {
protected:
    // Bases are built before members, so scene already exists when this reference is bound.
    Input& input = scene.GetInput();
};

TEST_F(InputTest, KeysAreDownForOneFrameHeldWhileDownAndUpForOneFrame) {
    struct Expect {
        bool held, down, up;
    };
    // Queries the input anew at each call, so it must be called after the frame step it is meant
    // to describe.
    auto state = [&] {
        return Expect{input.GetKey(KeyCode::Escape), input.GetKeyDown(KeyCode::Escape),
                      input.GetKeyUp(KeyCode::Escape)};
    };
    input.PressKey(KeyCode::Escape);
    EXPECT_FALSE(input.GetKeyDown(KeyCode::Escape)) << "reports take effect at the next frame";
    Frame();
    EXPECT_TRUE(state().held && state().down && !state().up);
    input.PressKey(KeyCode::Escape);  // a repeat while held is ignored
    Frame();
    EXPECT_TRUE(state().held && !state().down && !state().up);
    input.ReleaseKey(KeyCode::Escape);
    Frame();
    EXPECT_TRUE(!state().held && !state().down && state().up);
    Frame();
    EXPECT_TRUE(!state().held && !state().down && !state().up);

    // A tap between two frames is not lost.
    input.PressKey(KeyCode::Escape);
    input.ReleaseKey(KeyCode::Escape);
    Frame();
    // Press and release fell into the same frame, so all three are true at once. In the longer
    // press above, down and up never shared a frame.
    EXPECT_TRUE(state().held && state().down && state().up);
    EXPECT_FALSE(input.GetKey(KeyCode::KeypadEnter));
}

TEST_F(InputTest, MouseButtonsMovementAndScrollAreCountedPerFrame) {
    input.MoveMouse({100, 100});
    input.PressMouseButton(MouseButton::Secondary);
    Frame();
    EXPECT_EQ(input.MouseDelta(), Vector2(0, 0)) << "the first position is no movement";
    EXPECT_TRUE(input.GetMouseButtonDown(MouseButton::Secondary));
    EXPECT_FALSE(input.GetMouseButton(MouseButton::Primary));

    // The position is the last one reported, while the delta spans the whole frame: (120, 90)
    // minus the previous frame's (100, 100) gives (20, -10). Scroll reports add up instead, 1 + 2
    // = 3.
    input.MoveMouse({110, 95});
    input.MoveMouse({120, 90});
    input.Scroll({0, 1});
    input.Scroll({0, 2});
    input.ReleaseMouseButton(MouseButton::Secondary);
    Frame();
    EXPECT_EQ(input.MousePosition(), Vector2(120, 90));
    EXPECT_EQ(input.MouseDelta(), Vector2(20, -10));
    EXPECT_EQ(input.ScrollDelta(), Vector2(0, 3));
    EXPECT_TRUE(input.GetMouseButtonUp(MouseButton::Secondary));
    // A frame without reports has to bring both deltas back to zero, or old movement would be
    // counted again.
    Frame();
    EXPECT_EQ(input.MouseDelta(), Vector2(0, 0));
    EXPECT_EQ(input.ScrollDelta(), Vector2(0, 0));
}

TEST_F(InputTest, TouchesGoThroughTheirPhasesOneFrameAtATime) {
    std::vector<TouchPhase> phases;
    input.BeginTouch(7, {500, 800});
    Frame();
    // GetTouch takes an index into the current touches, not the reported id 7, so the only touch
    // is at 0.
    phases.push_back(input.GetTouch(0).phase);
    Frame();
    phases.push_back(input.GetTouch(0).phase);
    input.MoveTouch(7, {450, 800});
    Frame();
    phases.push_back(input.GetTouch(0).phase);
    EXPECT_EQ(input.GetTouch(0).deltaPosition, Vector2(-50, 0));
    input.EndTouch(7, {440, 800});
    Frame();
    phases.push_back(input.GetTouch(0).phase);
    EXPECT_EQ(input.GetTouch(0).position, Vector2(440, 800));
    // The touch stays listed for the frame that shows Ended, with its final position, and is
    // dropped one frame later.
    Frame();
    EXPECT_EQ(input.TouchCount(), 0);
    EXPECT_EQ(phases, (std::vector{TouchPhase::Began, TouchPhase::Stationary, TouchPhase::Moved, TouchPhase::Ended}));

    // Begun and ended between two frames: Began in one, Ended in the next.
    input.BeginTouch(1, {10, 10});
    input.EndTouch(1, {10, 10});
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);

    input.BeginTouch(2, {0, 0});
    input.CancelTouch(2);
    // By the second frame the ended touch 1 is gone, which puts touch 2 at index 0.
    Frames(2);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Canceled);
}

TEST_F(InputTest, InconsistentTouchReportsAreRefused) {
    input.BeginTouch(3, {1, 1});
    // Touch 3 is still down, so a second begin contradicts it, and touch 4 never began.
    EXPECT_THROW(input.BeginTouch(3, {2, 2}), std::invalid_argument);
    EXPECT_THROW(input.MoveTouch(4, {2, 2}), std::invalid_argument);
    EXPECT_THROW(input.EndTouch(4, {2, 2}), std::invalid_argument);
    Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).position, Vector2(1, 1)) << "the refused report changed nothing";
    // With one touch the only valid index is 0, so an index equal to the count is already out of
    // range.
    EXPECT_THROW(input.GetTouch(1), std::out_of_range);
    EXPECT_THROW(input.GetTouch(-1), std::out_of_range);
}

}  // namespace
}  // namespace companion::testing
