/*
 * Checks that entering a state with ResetBackToGeneric attached restores the idle parameters
 * within the same frame, and that the animator is back in its generic state one frame later.
 */
#include "avatar/ResetBackToGeneric.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "avatar/AvatarAnimatorAsset.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/animation/Animator.h"

namespace companion {
namespace {

TEST(ResetBackToGenericTest, EnteringItsStateHandsBackToIdleAtOnce) {
    ManualClock clock;
    Scene scene;
    FrameLoop loop(scene, clock);
    auto& animator = scene.CreateObject("Avatar").AddComponent<Animator>();
    animator.runtimeAnimatorController = AvatarAnimatorAsset::Build();
    // Attached to the state that BaseAnimations 5 selects in the real asset, before the first
    // frame runs.
    animator.AddStateBehaviour(0, "ConcernNotUsed", std::make_shared<ResetBackToGeneric>());
    loop.Step();
    animator.SetInteger("BaseAnimations", 5);
    animator.SetInteger("NoHandsAnimations", 2);
    clock.Advance(std::chrono::milliseconds(20));
    loop.Step();
    // The parameters are already reset, yet the animator still reports the entered state, as
    // leaving it takes another frame.
    EXPECT_EQ(animator.GetCurrentAnimatorStateInfo(0).name, "ConcernNotUsed");
    EXPECT_EQ(animator.GetInteger("BaseAnimations"), 1);
    EXPECT_EQ(animator.GetInteger("NoHandsAnimations"), 0);
    clock.Advance(std::chrono::milliseconds(20));
    loop.Step();
    EXPECT_EQ(animator.GetCurrentAnimatorStateInfo(0).name, "Overall_Generic 0");
}

}  // namespace
}  // namespace companion
