/*
 * Exercises the GoToIdleState hook, which puts BaseAnimations back to 1 and the other two
 * parameters to 0 once the normalized time of its state exceeds a threshold. Build attaches the
 * hook to a gesture and leaves the animator at the start of it. Tests then either call the hook
 * directly with a hand-made state info, to hit exact times, or step frames and let the animator
 * call it.
 */
#include "avatar/GoToIdleState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/animation/Animator.h"

namespace companion {
namespace {

// An animator with a generic state and a 2-second looping "Gesture" (501) carrying the hook; frames
// of 0.25 s add exactly 0.125 to its normalized time.
class GoToIdleStateTest : public ::testing::Test {
protected:
    // Each test that touches the animator or the hook calls this first, since both are null until
    // then.
    void Build(float threshold) {
        hook = std::make_shared<GoToIdleState>(threshold);
        auto asset = std::make_shared<AnimatorController>();
        asset->parameters = {{"BaseAnimations", 1}, {"NoArmsAnimations", 0}, {"NoHandsAnimations", 0}};
        asset->layers = {{"Base",
                          {{"Overall_Generic 0", 4.0f, true, {{"BaseAnimations", 1}}, {}},
                           {"Gesture", 2.0f, true, {{"BaseAnimations", 501}}, {hook}}},
                          0}};
        animator = &scene.CreateObject("Avatar").AddComponent<Animator>();
        animator->runtimeAnimatorController = asset;
        // BaseAnimations is still 1 in this frame, so the animator starts in the generic state and
        // reaches the gesture by a real transition.
        Frame();
        animator->SetInteger("BaseAnimations", 501);
        animator->SetInteger("NoArmsAnimations", 3);
        Frame();  // enters the gesture at 0
    }
    void Frame() {
        clock.Advance(std::chrono::milliseconds(250));
        loop.Step();
    }
    float Time() const { return animator->GetCurrentAnimatorStateInfo(0).normalizedTime; }

    ManualClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
    std::shared_ptr<GoToIdleState> hook;
    Animator* animator = nullptr;
};

TEST_F(GoToIdleStateTest, ResetsStrictlyAfterTheThreshold) {
    Build(0.9f);
    Animator& target = *animator;
    // Frames move the time in steps of 0.125 and can't land on 0.9, so the hook gets hand-made
    // times.
    AnimatorStateInfo info;
    info.normalizedTime = 0.9f;
    hook->OnStateUpdate(target, info, 0);
    EXPECT_EQ(target.GetInteger("BaseAnimations"), 501) << "at the threshold itself nothing happens";
    info.normalizedTime = std::nextafter(0.9f, 1.0f);
    hook->OnStateUpdate(target, info, 0);
    EXPECT_EQ(target.GetInteger("BaseAnimations"), 1);
    EXPECT_EQ(target.GetInteger("NoArmsAnimations"), 0);
    EXPECT_EQ(target.GetInteger("NoHandsAnimations"), 0);
}

TEST_F(GoToIdleStateTest, TheDefaultThresholdEndsTheFirstPassAtNinetyPercent) {
    EXPECT_EQ(GoToIdleState{}.NormalizedTimeToGoTOIdle, 0.9f);
    Build(GoToIdleState{}.NormalizedTimeToGoTOIdle);
    // Seven frames give 7 * 0.125 = 0.875, which a float holds exactly, so the time can be
    // compared with EXPECT_EQ.
    for (int i = 0; i < 7; ++i) Frame();
    EXPECT_EQ(Time(), 0.875f);
    EXPECT_EQ(animator->GetInteger("BaseAnimations"), 501) << "not before";
    Frame();  // 1.0: the first update past 0.9
    EXPECT_EQ(animator->GetInteger("BaseAnimations"), 1);
    // The hook only changes parameters; the animator acts on them in the following frame.
    Frame();
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Overall_Generic 0");
}

TEST_F(GoToIdleStateTest, AThresholdAboveOneLetsALoopPlayMorePasses) {
    Build(2.5f);
    // The normalized time keeps counting across loops: 20 * 0.125 = 2.5 equals the threshold and
    // doesn't reset, while the next frame's 2.625 does.
    for (int i = 0; i < 20; ++i) Frame();  // 2.5
    EXPECT_EQ(Time(), 2.5f);
    EXPECT_EQ(animator->GetInteger("BaseAnimations"), 501);
    Frame();
    EXPECT_EQ(animator->GetInteger("BaseAnimations"), 1);
}

TEST_F(GoToIdleStateTest, RepeatedResetsUntilTheStateIsLeftChangeNothingFurther) {
    Build(0.9f);
    for (int i = 0; i < 8; ++i) Frame();
    ASSERT_EQ(animator->GetInteger("BaseAnimations"), 1);
    // Further updates of the state before it is left.
    AnimatorStateInfo info;
    info.normalizedTime = 1.5f;
    hook->OnStateUpdate(*animator, info, 0);
    hook->OnStateUpdate(*animator, info, 0);
    EXPECT_EQ(animator->GetInteger("BaseAnimations"), 1);
    EXPECT_EQ(animator->GetInteger("NoArmsAnimations"), 0);
    Frame();
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Overall_Generic 0");
}

}  // namespace
}  // namespace companion
