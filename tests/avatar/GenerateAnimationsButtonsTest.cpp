/*
 * Checks the panel that GenerateAnimationsButtons fills with animation buttons, from the names,
 * order and visibility of its children down to the animator parameters a click leaves behind. The
 * fixture wires an avatar with the real animator asset and a panel, then steps one frame so that
 * the buttons exist before a test body runs. Tests read the panel's children or press a button,
 * then compare the three integer parameters as one tuple in the order base, no-arms, no-hands.
 */
#include "avatar/GenerateAnimationsButtons.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "avatar/AvatarAnimatorAsset.h"
#include "avatar/CharacterAnimationController.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/ObjectPath.h"
#include "platform/engine/Scene.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/RichTextLabel.h"

namespace companion {
namespace {

using Parameters = std::tuple<int, int, int>;

class GenerateAnimationsButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        avatar = &scene.CreateObject("Avatar");
        animator = &avatar->AddComponent<Animator>();
        animator->runtimeAnimatorController = AvatarAnimatorAsset::Build();
        panel = &scene.CreateObject("Panel");
        buttons = &panel->AddComponent<GenerateAnimationsButtons>();
        buttons->animator = animator;
        // The label sits one level below the button, as in the panel's template.
        buttons->button = ObjectTemplate("AnimationButton", [](SceneObject& root) {
            root.AddComponent<Button>();
            root.CreateChild("Frame").CreateChild("Label").AddComponent<RichTextLabel>();
        });
        // With a hidden template, a button stays hidden unless the component shows it, which lets
        // the first test tell the two groups apart.
        buttons->buttonTemplateActive = false;
        // The template and its flag must be set before this frame, because the buttons are made
        // from them once and not again.
        Frame();
    }
    void Frame() {
        clock.Advance(std::chrono::milliseconds(20));
        loop.Step();
    }
    Parameters Current() const {
        return {animator->GetInteger("BaseAnimations"), animator->GetInteger("NoArmsAnimations"),
                animator->GetInteger("NoHandsAnimations")};
    }
    // Works for names that occur once; "None" occurs twice in the panel, so its test goes by index
    // instead. A failed ASSERT_NE leaves only this helper, and the calling test goes on.
    void Click(const std::string& name) {
        SceneObject* object = FindObjectByPath(scene, "Panel/" + name);
        ASSERT_NE(object, nullptr) << name;
        // A hidden button is clicked as the front-end would once shown.
        const bool active = object->ActiveSelf();
        object->SetActive(true);
        object->GetComponent<Button>()->Click();
        object->SetActive(active);
    }

    ManualClock clock;
    Scene scene;
    // Declared after the scene and the clock because members are initialised in declaration order
    // and the loop is built from both.
    FrameLoop loop{scene, clock};
    SceneObject* avatar = nullptr;
    Animator* animator = nullptr;
    SceneObject* panel = nullptr;
    GenerateAnimationsButtons* buttons = nullptr;
};

TEST_F(GenerateAnimationsButtonsTest, MakesFortyTwoButtonsInTheirOrder) {
    const std::vector<std::string> expected = {
        "BoredStandingStretching",
        "FunnyLaughing",
        "ConfidentAdmiringHerself",
        "Idle1",
        "IdleSittingGettingUp",
        "Idle3ChangingPose",
        "Idle_Waiting_Leaning",
        "Idle_Stand_Looking",
        "Idle_SensualLongTimeNoInteraction",
        "Idle_AirDanceLongTimeNoInteraction",
        "Idle_GracefulDanceLongTimeNoInteraction",
        "Idle_AerobicDanceLongTimeNoInteraction",
        "PreachyTalkInPlace",
        "PreachyTalkArticulating",
        "EnergeticStandingHappy",
        "EnergeticHandInTheAir",
        "EnergeticVictorySign",
        "GreetingSlow",
        "GreetingFast",
        "GreetingVeryFast",
        "FlirtyAdmiringHerself",
        "FlirtyStandingHappy",
        "FlirtyHandsBehindHerBack",
        "HappyStandingHappy",
        "SurprisedNodding",
        "SurprisedHandsToTheFace",
        "SurprisedOneHandToTheFace",
        "SurprisedHandsToTheChest",
        "Upset1",
        "Upset2",
        "None",
        "IddleStange1",
        "IddleStange2",
        "NodStraight",
        "NoddingOnce",
        "LookinArowndIdle1",
        "LookinArowndIdle2",
        "LookAway",
        "SwingBoddy",
        "None",
        "BowFoward",
        "Concerned",
    };
    std::vector<std::string> names;
    std::vector<std::string> labels;
    std::vector<bool> shown;
    for (const SceneObject* child : panel->Children()) {
        names.push_back(child->Name());
        const auto* label = child->GetComponentInChildren<RichTextLabel>();
        // The placeholder differs from every expected name, so a missing label fails the
        // comparison instead of dereferencing null.
        labels.push_back(label != nullptr ? label->text : "(none)");
        shown.push_back(child->ActiveSelf());
    }
    // Must be an ASSERT: the ranges below start 30 elements in and would run past the end of a
    // shorter list.
    ASSERT_EQ(names.size(), 42u);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(labels, expected);
    // The 30 base buttons are made visible; the 12 layer buttons keep the hidden template's state.
    EXPECT_EQ(std::vector<bool>(shown.begin(), shown.begin() + 30), std::vector<bool>(30, true));
    EXPECT_EQ(std::vector<bool>(shown.begin() + 30, shown.end()), std::vector<bool>(12, false));

    buttons->SetEnabled(false);
    buttons->SetEnabled(true);
    EXPECT_EQ(panel->Children().size(), 42u) << "made once";
}

TEST_F(GenerateAnimationsButtonsTest, AClickSetsTheParametersOfItsFamily) {
    // A base button sets BaseAnimations and zeroes the other two. A layer button puts
    // BaseAnimations back to 1, sets its own parameter and zeroes the other layer, so NodStraight
    // gives (1, 3, 0).
    const std::vector<std::pair<std::string, Parameters>> table = {
        {"Idle_Stand_Looking", {105, 0, 0}},
        {"Upset2", {702, 0, 0}},
        {"NodStraight", {1, 3, 0}},
        {"BowFoward", {1, 0, 1}},
    };
    for (const auto& [name, expected] : table) {
        // These starting values differ from every expected value in their place, so a parameter
        // the click fails to write shows up.
        animator->SetInteger("BaseAnimations", 5);
        animator->SetInteger("NoArmsAnimations", 6);
        animator->SetInteger("NoHandsAnimations", 2);
        Click(name);
        EXPECT_EQ(Current(), expected) << name;
    }
    // The first "None" is that of NoArmsAnimations: the idle settings.
    animator->SetInteger("BaseAnimations", 902);
    // NoHandsAnimations is still 1 here from the BowFoward click that ended the loop, so the 0
    // expected below also proves that it is cleared.
    animator->SetInteger("NoArmsAnimations", 6);
    panel->Children()[30]->SetActive(true);
    panel->Children()[30]->GetComponent<Button>()->Click();
    EXPECT_EQ(Current(), Parameters(1, 0, 0));
}

TEST_F(GenerateAnimationsButtonsTest, WithoutAnAnimatorTheButtonsDriveTheActiveAvatarAndBypassItsChecks) {
    auto& controller = scene.CreateObject("Controller").AddComponent<CharacterAnimationController>();
    controller.animator = animator;
    // The buttons were made while an animator was set, so this passes only if a click looks up its
    // target when it happens.
    buttons->animator = nullptr;
    buttons->characterAnimationController = &controller;
    controller.Dance();
    // Without a running dance that counts as indisturbable, the click below would prove nothing
    // about bypassing the check.
    ASSERT_TRUE(controller.AnIndisturbableAnimationIsRunning());
    Click("GreetingFast");
    EXPECT_EQ(Current(), Parameters(302, 0, 0)) << "a dance does not block the panel";
}

}  // namespace
}  // namespace companion
