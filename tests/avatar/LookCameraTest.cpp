/*
 * Feeds LookCamera simulated mouse and key input, one frame at a time, and reads back the camera's
 * rotation and position.
 */
#include "avatar/LookCamera.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"

namespace companion {
namespace {

class LookCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera = &scene.CreateObject("Camera");
        look = &camera->AddComponent<LookCamera>();
        Frame();
        // Parks the pointer at a known spot, so that the first move of a test is measured from
        // (500, 500).
        In().MoveMouse({500.0f, 500.0f});
        Frame();
    }
    void Frame() {
        clock.Advance(std::chrono::milliseconds(16));
        loop.Step();
    }
    Input& In() { return scene.GetInput(); }
    Vector3 Angles() const { return camera->GetTransform().LocalEulerAngles(); }

    ManualClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
    SceneObject* camera = nullptr;
    LookCamera* look = nullptr;
};

TEST_F(LookCameraTest, TheSecondaryButtonTurnsAndTiltsWithinLimits) {
    In().MoveMouse({510.0f, 500.0f});
    Frame();
    EXPECT_EQ(camera->GetTransform().Rotation(), Quaternion::Identity()) << "only while the button is held";

    In().PressMouseButton(MouseButton::Secondary);
    // Measured from (510, 500), this yields a yaw of 10 and a rotY of 5, thus 5 degrees per unit.
    // The pitch of -5 reads back as 355.
    In().MoveMouse({512.0f, 501.0f});  // 2 right, 1 up
    Frame();
    EXPECT_NEAR(Angles().y, 10.0f, 1e-3f);
    EXPECT_EQ(look->rotY, 5.0f);
    EXPECT_NEAR(Angles().x, 355.0f, 1e-3f) << "pitch -rotY";
    // At that rate, 99 units up would add 495 degrees.
    In().MoveMouse({512.0f, 600.0f});  // far up: the pitch stops at the limit
    Frame();
    EXPECT_EQ(look->rotY, 89.5f);
    // The x coordinate stays at 512, so the yaw must still be 10 afterwards.
    In().MoveMouse({512.0f, 300.0f});
    Frame();
    EXPECT_EQ(look->rotY, -89.5f);
    EXPECT_NEAR(Angles().y, 10.0f, 1e-2f);
}

TEST_F(LookCameraTest, TheUKeyLiftsTheCamera) {
    In().PressKey(KeyCode::U);
    Frame();
    EXPECT_EQ(camera->GetTransform().LocalPosition(), Vector3(0.0f, 3500.0f, 0.0f));
}

}  // namespace
}  // namespace companion
