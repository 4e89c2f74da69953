#include "avatar/ResetRotationToInitialScript.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"

namespace companion {
namespace {

class ResetRotationToInitialScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = &scene.CreateObject("Avatar");
        target->GetTransform().SetPosition({1.0f, 0.0f, 2.0f});
        reset = &scene.CreateObject("Reset").AddComponent<ResetRotationToInitialScript>();
        reset->gr = target;
        Frame(0.0);
        // The avatar drifts and turns away.
        target->GetTransform().SetPosition({4.0f, 0.0f, -1.0f});
        target->GetTransform().SetEulerAngles({0.0f, 70.0f, 0.0f});
    }
    void Frame(double seconds) {
        clock.Advance(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
        loop.Step();
    }
    float AngleToEnd() const {
        return Quaternion::Angle(target->GetTransform().Rotation(), Quaternion::Euler(0.0f, 180.0f, 0.0f));
    }

    ManualClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
    SceneObject* target = nullptr;
    ResetRotationToInitialScript* reset = nullptr;
};

TEST_F(ResetRotationToInitialScriptTest, RemembersWhereItStoodWhenFirstEnabled) {
    EXPECT_EQ(reset->referencePosition, Vector3(1.0f, 0.0f, 2.0f));
    EXPECT_EQ(reset->referenceRotation, Vector3(0.0f, 180.0f, 0.0f));
    reset->SetEnabled(false);
    reset->SetEnabled(true);
    EXPECT_EQ(reset->referencePosition, Vector3(1.0f, 0.0f, 2.0f)) << "only the first enable records it";
}

TEST_F(ResetRotationToInitialScriptTest, GlidesEndExactlyOnTheirTargetsEvenWhenTheLastFrameOvershoots) {
    // Called between frames after one of no time: the glides start at 0 and add each later frame's
    // time, so with 0.3 s frames the rotation's t goes 0, 0.6, 1.2 and the translation's elapsed
    // time 0, 0.3, 0.6, 0.9, 1.2.
    reset->ResetRotationToInitial();
    EXPECT_TRUE(reset->rotating);
    EXPECT_TRUE(reset->translating);
    Frame(0.3);
    Frame(0.3);
    EXPECT_TRUE(reset->rotating);
    EXPECT_GT(AngleToEnd(), 1.0f) << "mid-glide at t = 0.6";
    Frame(0.3);
    EXPECT_FALSE(reset->rotating);
    EXPECT_EQ(target->GetTransform().Rotation(), Quaternion::Euler(0.0f, 180.0f, 0.0f));
    Frame(0.3);
    EXPECT_TRUE(reset->translating);
    EXPECT_NE(target->GetTransform().Position(), Vector3(1.0f, 0.0f, 2.0f));
    Frame(0.3);
    EXPECT_FALSE(reset->translating);
    EXPECT_EQ(target->GetTransform().Position(), Vector3(1.0f, 0.0f, 2.0f));
}

TEST_F(ResetRotationToInitialScriptTest, ASecondCallDuringAGlideStartsOnlyTheOneNotRunning) {
    // Frames of 0.125 s: the rotation needs four of them after the call, the translation eight.
    reset->ResetRotationToInitial();
    reset->ResetRotationToInitial();
    for (int i = 0; i < 4; ++i) {
        Frame(0.125);
        EXPECT_TRUE(reset->rotating) << i;
    }
    Frame(0.125);
    EXPECT_FALSE(reset->rotating);
    ASSERT_TRUE(reset->translating);
    const Vector3 midway = target->GetTransform().Position();

    // Turned again while the translation still runs: only the rotation glide starts again, and the
    // translation keeps its start and its one second.
    target->GetTransform().SetEulerAngles({0.0f, 20.0f, 0.0f});
    reset->ResetRotationToInitial();
    EXPECT_TRUE(reset->rotating);
    EXPECT_EQ(target->GetTransform().Position(), midway);
    for (int i = 0; i < 3; ++i) Frame(0.125);
    EXPECT_TRUE(reset->rotating);
    EXPECT_TRUE(reset->translating);
    Frame(0.125);
    EXPECT_FALSE(reset->rotating);
    EXPECT_FALSE(reset->translating);
    EXPECT_EQ(target->GetTransform().Position(), Vector3(1.0f, 0.0f, 2.0f));
    EXPECT_EQ(target->GetTransform().Rotation(), Quaternion::Euler(0.0f, 180.0f, 0.0f));
}

TEST_F(ResetRotationToInitialScriptTest, DisablingMidGlideLetsTheNextCallGlideAgain) {
    reset->ResetRotationToInitial();
    Frame(0.1);
    reset->SetEnabled(false);
    EXPECT_FALSE(reset->rotating);
    EXPECT_FALSE(reset->translating);
    reset->SetEnabled(true);
    reset->ResetRotationToInitial();
    for (int i = 0; i < 12; ++i) Frame(0.1);
    EXPECT_EQ(target->GetTransform().Position(), Vector3(1.0f, 0.0f, 2.0f));
    EXPECT_EQ(target->GetTransform().Rotation(), Quaternion::Euler(0.0f, 180.0f, 0.0f));
}

}  // namespace
}  // namespace companion
