/*
 * Checks that the camera turns gradually towards a target and never changes its place. Each test
 * drives CameraFollow through 100 ms frames and measures the angle between the camera's forward
 * direction and the target.
 */
#include "avatar/CameraFollow.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"

namespace companion {
namespace {

class CameraFollowTest : public ::testing::Test {
protected:
    // Seen from the camera the target lies at offset (3, 0, 4), five units away at equal height.
    // It is not handed to the component yet.
    void SetUp() override {
        camera = &scene.CreateObject("Camera");
        camera->GetTransform().SetPosition({0.0f, 1.5f, -4.0f});
        follow = &camera->AddComponent<CameraFollow>();
        follow->Speed = 2.0f;
        target = &scene.CreateObject("CameraTarget").GetTransform();
        target->SetPosition({3.0f, 1.5f, 0.0f});
        Frame();
    }
    void Frame() {
        clock.Advance(std::chrono::milliseconds(100));
        loop.Step();
    }
    float AngleToTarget() const {
        const Vector3 toTarget = target->Position() - camera->GetTransform().Position();
        return Vector3::Angle(camera->GetTransform().Forward(), toTarget);
    }

    ManualClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
    SceneObject* camera = nullptr;
    CameraFollow* follow = nullptr;
    Transform* target = nullptr;
};

TEST_F(CameraFollowTest, WithoutATargetTheCameraKeepsItsRotation) {
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(camera->GetTransform().Rotation(), Quaternion::Identity());
}

TEST_F(CameraFollowTest, TurnsTowardsTheTargetStepByStepWithoutMoving) {
    follow->SetTarget(target);
    const float before = AngleToTarget();
    Frame();
    const float afterOne = AngleToTarget();
    EXPECT_LT(afterOne, before);
    // At Speed 2 a frame of 0.1 s gives a step of 0.2.
    EXPECT_GT(afterOne, 1.0f) << "a step of Speed x frame time, not the whole turn";
    // Six seconds of game time, enough for the remaining angle to become negligible.
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_LT(AngleToTarget(), 0.1f);
    EXPECT_EQ(camera->GetTransform().Position(), Vector3(0.0f, 1.5f, -4.0f));
    // A null target stops the turning and leaves the rotation reached so far.
    follow->SetCameraTarget(nullptr);
    const Quaternion settled = camera->GetTransform().Rotation();
    Frame();
    EXPECT_EQ(camera->GetTransform().Rotation(), settled);
}

}  // namespace
}  // namespace companion
