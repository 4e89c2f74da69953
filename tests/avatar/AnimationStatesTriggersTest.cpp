/*
 * Follows the message that ends a dance, from the state machine to the controller. Entering the
 * generic state triggers NotifyOnGenericEnter, which messages the avatar's components;
 * AnimationStatesTriggers receives it there and passes it to the controller on another object.
 * Changing an animation sets parameters, and the state follows with the next step, so the tests
 * run a frame after each change.
 */
#include "avatar/AnimationStatesTriggers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "avatar/AvatarAnimatorAsset.h"
#include "avatar/CharacterAnimationController.h"
#include "avatar/NotifyOnGenericEnter.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/animation/Animator.h"
#include "platform/log/Log.h"

namespace companion {
namespace {

// The avatar carries the animator and the receiver; the controller sits on an object of its own,
// as in the app.
class AnimationStatesTriggersTest : public ::testing::Test {
protected:
    void SetUp() override {
        avatar = &scene.CreateObject("Avatar");
        animator = &avatar->AddComponent<Animator>();
        animator->runtimeAnimatorController = AvatarAnimatorAsset::Build();
        // The hook is attached to a state by layer and name, so the asset holding that state is
        // assigned first.
        animator->AddStateBehaviour(0, AvatarAnimatorAsset::GenericStateName, std::make_shared<NotifyOnGenericEnter>());
        controller = &scene.CreateObject("CharacterAnimationController").AddComponent<CharacterAnimationController>();
        controller->animator = animator;
        triggers = &avatar->AddComponent<AnimationStatesTriggers>();
        triggers->controller = controller;
        Frame();
    }
    void Frame() {
        clock.Advance(std::chrono::milliseconds(20));
        loop.Step();
    }

    ManualClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
    SceneObject* avatar = nullptr;
    Animator* animator = nullptr;
    CharacterAnimationController* controller = nullptr;
    AnimationStatesTriggers* triggers = nullptr;
};

TEST_F(AnimationStatesTriggersTest, ReenteringTheGenericStateEndsADance) {
    controller->Dance();
    Frame();
    ASSERT_TRUE(controller->AnIndisturbableAnimationIsRunning());
    // The dance must really have left the generic state, or there would be no second entry to
    // observe.
    ASSERT_NE(animator->GetCurrentAnimatorStateInfo(0).name, "Overall_Generic 0");
    CharacterAnimationController::GoToIdle(animator);
    EXPECT_TRUE(controller->AnIndisturbableAnimationIsRunning()) << "until the state machine is back";
    Frame();
    EXPECT_FALSE(controller->AnIndisturbableAnimationIsRunning());
}

TEST_F(AnimationStatesTriggersTest, EnteringTheGenericStateWithoutADanceLeavesTheFlagClear) {
    controller->BeHappy();
    Frame();
    CharacterAnimationController::GoToIdle(animator);
    Frame();
    // The message arrives here too, and must be harmless when no dance is running.
    EXPECT_FALSE(controller->AnIndisturbableAnimationIsRunning());
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Overall_Generic 0");
}

TEST_F(AnimationStatesTriggersTest, AnAvatarWithoutAReceiverIsNoError) {
    LogCapture log;
    // Removes just the receiver; the animator and its hook stay and keep sending.
    scene.Destroy(*triggers);
    Frame();
    controller->Dance();
    Frame();
    CharacterAnimationController::GoToIdle(animator);
    Frame();
    // With nobody to pass the message on, the dance flag stays set.
    EXPECT_TRUE(controller->AnIndisturbableAnimationIsRunning());
    EXPECT_TRUE(log.ConsoleLines().empty());
    // SendMessage returns how many components took the message.
    EXPECT_EQ(avatar->SendMessage("EnteredGeneric"), 0u);
}

}  // namespace
}  // namespace companion
