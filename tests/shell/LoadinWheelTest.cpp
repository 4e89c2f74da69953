/*
 * Checks that the wheel spins about its own forward axis, at SpeedRotate degrees per second of
 * game time.
 */
#include "shell/LoadinWheel.h"

#include <gtest/gtest.h>

#include "platform/engine/SceneObject.h"
#include "tests/shell/ShellScene.h"

namespace companion {
namespace {

TEST(LoadinWheelTest, TurnsAboutItsOwnForwardAxisBySpeedTimesGameTime) {
    test::ShellScene s;
    auto& object = s.scene.CreateObject("LoadingWheel");
    // Without this tilt the object's forward axis and the world's would coincide, and a spin about
    // the wrong one would pass.
    object.GetTransform().SetEulerAngles({90.0f, 0.0f, 0.0f});  // its forward axis points down
    auto& wheel = object.AddComponent<LoadinWheel>();
    wheel.SpeedRotate = 90.0f;
    const Vector3 forward = object.GetTransform().Forward();

    s.Frame(0.5);
    s.Frame(0.5);

    const Vector3 after = object.GetTransform().Forward();
    EXPECT_NEAR(after.x, forward.x, 1e-4f);
    EXPECT_NEAR(after.y, forward.y, 1e-4f);
    EXPECT_NEAR(after.z, forward.z, 1e-4f);
    // The spin is the right-hand factor, so it applies in the tilted object's own frame: 90
    // degrees per second over two frames of 0.5 s.
    const Quaternion expected = Quaternion::Euler({90.0f, 0.0f, 0.0f}) * Quaternion::Euler({0.0f, 0.0f, 90.0f});
    EXPECT_NEAR(Quaternion::Angle(object.GetTransform().Rotation(), expected), 0.0f, 0.05f) << "90 degrees in 1 s";
}

}  // namespace
}  // namespace companion
