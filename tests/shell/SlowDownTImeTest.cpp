/*
 * Checks a developer key that toggles slow motion: from a time scale of exactly 1 it goes to 0.2,
 * and from another value back to 1. The physics step is scaled along with it.
 */
#include "shell/SlowDownTIme.h"

#include <gtest/gtest.h>

#include "platform/engine/SceneObject.h"
#include "tests/shell/ShellScene.h"

namespace companion {
namespace {

TEST(SlowDownTImeTest, KeyPressedTwiceSlowsTimeThenRestoresItWithThePhysicsStepFollowing) {
    test::ShellScene s;
    Time& time = s.scene.GetTime();
    time.SetFixedDeltaTime(0.02);
    auto& slow = s.scene.CreateObject("DeveloperTools").AddComponent<SlowDownTIme>();
    slow.screenShotButton = KeyCode::F11;
    s.Frame();
    // The component has taken the step in force at its start as the normal one, which later
    // presses scale from.
    EXPECT_FLOAT_EQ(slow.FixedDeltaTime(), 0.02f);

    s.scene.GetInput().PressKey(KeyCode::F11);
    s.Frame();
    EXPECT_DOUBLE_EQ(time.TimeScale(), 0.2);
    // 0.02 s times 0.2, so physics keeps the same number of steps per rendered second.
    EXPECT_NEAR(time.FixedDeltaTime(), 0.004, 1e-9);
    s.scene.GetInput().ReleaseKey(KeyCode::F11);
    s.Frame();
    EXPECT_DOUBLE_EQ(time.TimeScale(), 0.2) << "one change per press";

    s.scene.GetInput().PressKey(KeyCode::F11);
    s.Frame();
    EXPECT_DOUBLE_EQ(time.TimeScale(), 1.0);
    EXPECT_NEAR(time.FixedDeltaTime(), 0.02, 1e-9);
}

TEST(SlowDownTImeTest, AnyScaleOtherThanExactlyOneGoesBackToOne) {
    test::ShellScene s;
    auto& slow = s.scene.CreateObject("DeveloperTools").AddComponent<SlowDownTIme>();
    slow.screenShotButton = KeyCode::F11;
    s.Frame();
    // Neither the normal nor the slow scale, so the press has to restore 1 and not slow time
    // further.
    s.scene.GetTime().SetTimeScale(0.5);
    s.scene.GetInput().PressKey(KeyCode::F11);
    s.Frame();
    EXPECT_DOUBLE_EQ(s.scene.GetTime().TimeScale(), 1.0);
}

}  // namespace
}  // namespace companion
