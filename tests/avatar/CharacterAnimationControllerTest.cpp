/*
 * Tests how a character controller turns feelings, scripted animation ids and speech events into
 * three integer animator parameters: base, arms and hands. Closing the menu picks the avatar whose
 * animator the controller drives from then on, so most tests begin with ChooseAvatar. They then
 * set known values, make a request and compare all three parameters. Walking and dancing hold back
 * new body animations, while the face follows a feeling even during a walk. Fakes stand in for the
 * walker, camera and menu, so each condition can be set by hand.
 */
#include "avatar/CharacterAnimationController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "avatar/AnimationStatesTriggers.h"
#include "avatar/AvatarFace.h"
#include "avatar/AvatarWalker.h"
#include "avatar/CameraTargetFollower.h"
#include "config/ConfigurationManager.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/animation/Animator.h"
#include "speech/TextToSpeech.h"
#include "tests/doubles/FakeHttpClient.h"
#include "tests/doubles/speech/FakeSpeechSynthesizerFactory.h"
#include "tests/support/FakeSetupMenu.h"
#include "tests/support/SceneHarness.h"

namespace companion {
namespace {

// Lets a test declare the avatar to be walking without moving anything, and records each Setup
// call so that the animator and avatar handed over can be compared.
class FakeWalker final : public AvatarWalker {
public:
    bool IsMoving() const override { return moving; }
    void Setup(Animator& animator, SceneObject& avatar) override { setups.emplace_back(&animator, &avatar); }
    bool moving = false;
    std::vector<std::pair<Animator*, SceneObject*>> setups;
};

// Keeps the last target given, which shows whether the camera was pointed at the chosen avatar's
// CameraTarget child.
class FakeCamera final : public CameraTargetFollower {
public:
    void SetTarget(Transform* newTarget) override { target = newTarget; }
    Transform* target = nullptr;
};

using Parameters = std::tuple<int, int, int>;

class CharacterAnimationControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto asset = std::make_shared<AnimatorController>();
        // Base 1 with both layers at 0 is the resting state. The controller returns to these
        // values when a talking animation ends.
        asset->parameters = {{"BaseAnimations", 1}, {"NoArmsAnimations", 0}, {"NoHandsAnimations", 0}};
        characters = &scene.CreateObject("Characters");
        for (const char* name : {"Alice", "Bob"}) {
            SceneObject& avatar = characters->CreateChild(name);
            avatar.CreateChild("CameraTarget");
            auto& avatarAnimator = avatar.AddComponent<Animator>();
            avatarAnimator.runtimeAnimatorController = asset;
            // Starts disabled so that a test can see that choosing the avatar enables its
            // animator.
            avatarAnimator.SetEnabled(false);
            animators[name] = &avatarAnimator;
        }
        configuration = &scene.CreateObject("Configuration").AddComponent<ConfigurationManager>(http);
        textToSpeech = &scene.CreateObject("Speech").AddComponent<TextToSpeech>(synthesizers);
        controller = &scene.CreateObject("Avatar").AddComponent<CharacterAnimationController>();
        // The collaborators are plain fields, so they are all filled in before the first loop step
        // runs the controller.
        controller->Characters = characters;
        controller->ConfigurationManager = configuration;
        controller->textToSpeech = textToSpeech;
        controller->MoveTowardsTarget = &walker;
        controller->CameraFallow = &camera;
        controller->BotConfigurationMenuController = &menu;
        // A fixed seed makes the random picks the same on each run, so the coverage test cannot
        // fail by chance now and then.
        controller->SeedRandom(20240601);
        loop.Step();
    }

    // Stores the profile before raising the event, because the avatar is chosen by the name in the
    // configuration when the menu closes. The switch is complete on return, with no frame needed.
    void ChooseAvatar(const char* name) {
        auto profile = std::make_shared<PlayerBotConfiguration>();
        profile->UsedAvatartName = name;
        configuration->SetPlayerBotConfiguration(profile);
        menu.OnMenuClosed.Raise();
    }

    // Reads through the controller's own animator, which is null until an avatar has been chosen,
    // so ChooseAvatar must come first. The same holds for Set.
    Parameters Current() const {
        return {controller->animator->GetInteger("BaseAnimations"),
                controller->animator->GetInteger("NoArmsAnimations"),
                controller->animator->GetInteger("NoHandsAnimations")};
    }
    void Set(Parameters values) {
        controller->animator->SetInteger("BaseAnimations", std::get<0>(values));
        controller->animator->SetInteger("NoArmsAnimations", std::get<1>(values));
        controller->animator->SetInteger("NoHandsAnimations", std::get<2>(values));
    }
    // The base animations a feeling gives over many lines, each time from a disturbed start.
    std::set<int> BasesOver(ResponseFeeling feeling, int lines) {
        std::set<int> seen;
        for (int i = 0; i < lines; ++i) {
            // All three values differ from the resting state and from the ids expected of the
            // feelings, so both a missing reset of the layers and an unchanged base would be
            // noticed.
            Set({5, 6, 2});
            controller->PlayFeelingAnimation(feeling, std::nullopt);
            const auto [base, arms, hands] = Current();
            EXPECT_EQ(arms, 0);
            EXPECT_EQ(hands, 0);
            seen.insert(base);
            controller->EnteredGeneric();  // a dance would otherwise hold the rest
        }
        return seen;
    }

    // Members are destroyed in reverse order, so the fakes come before the harness: the scene's
    // components hold pointers and references to them and must go first.
    FakeHttpClient http;
    FakeSpeechSynthesizerFactory synthesizers;
    FakeWalker walker;
    FakeCamera camera;
    test::FakeSetupMenu menu;
    companion::test::SceneHarness harness;
    // These references point into the harness and therefore have to be declared after it.
    ManualClock& clock = harness.Clock();
    Scene& scene = harness.GetScene();
    FrameLoop& loop = harness.Loop();
    SceneObject* characters = nullptr;
    std::map<std::string, Animator*> animators;
    ConfigurationManager* configuration = nullptr;
    TextToSpeech* textToSpeech = nullptr;
    CharacterAnimationController* controller = nullptr;
};

TEST_F(CharacterAnimationControllerTest, ClosingTheWizardShowsTheChosenAvatar) {
    ChooseAvatar("Bob");
    SceneObject* alice = characters->FindChild("Alice");
    SceneObject* bob = characters->FindChild("Bob");
    EXPECT_FALSE(alice->ActiveSelf());
    EXPECT_TRUE(bob->ActiveSelf());
    EXPECT_EQ(controller->animator, animators["Bob"]);
    EXPECT_TRUE(animators["Bob"]->Enabled());
    // An assertion rather than an expectation, since the next line indexes the vector.
    ASSERT_EQ(walker.setups.size(), 1u);
    EXPECT_EQ(walker.setups[0], std::make_pair(animators["Bob"], bob));
    EXPECT_EQ(camera.target, &bob->FindChild("CameraTarget")->GetTransform());

    ChooseAvatar("Alice");
    EXPECT_TRUE(alice->ActiveSelf());
    EXPECT_FALSE(bob->ActiveSelf());
    EXPECT_EQ(controller->animator, animators["Alice"]);

    // A name without a matching child hides both avatars, yet the controller keeps the animator it
    // had.
    ChooseAvatar("Nobody");
    EXPECT_FALSE(alice->ActiveSelf());
    EXPECT_FALSE(bob->ActiveSelf());
    EXPECT_EQ(controller->animator, animators["Alice"]) << "without a match the animator stays";
}

TEST_F(CharacterAnimationControllerTest, BeforeAnAvatarIsSetUpNothingChanges) {
    // No avatar has been chosen, so the animator is null and each call has to return without using
    // it. The dance request must not leave the controller marked as undisturbable either.
    controller->PlayFeelingAnimation(ResponseFeeling::Dance, std::nullopt);
    controller->PlayFeelingAnimation(std::nullopt, BaseAnimationsGreeting::GreetingFast);
    controller->GoToIdle();
    EXPECT_FALSE(controller->AnIndisturbableAnimationIsRunning());
    EXPECT_EQ(controller->animator, nullptr);
}

TEST_F(CharacterAnimationControllerTest, FeelingsSetTheirAnimations) {
    ChooseAvatar("Bob");
    // Each row starts from 5, 6, 2 and passes GreetingFast along with the feeling. Happy still
    // gives 501, so the feeling takes precedence over the id. The last row uses a value outside
    // the table's named feelings, which leaves all three parameters alone.
    const std::vector<std::pair<ResponseFeeling, Parameters>> fixed = {
        {ResponseFeeling::Happy, {501, 0, 0}},
        {ResponseFeeling::Bored, {901, 0, 0}},
        {ResponseFeeling::LOL, {902, 0, 0}},
        {ResponseFeeling::Confident, {903, 0, 0}},
        {ResponseFeeling::Greetings, {5, 6, 2}},   // nothing changes, the layers included
        {ResponseFeeling::Shy, {5, 0, 0}},         // the base stays, the layers are reset
        {ResponseFeeling::Explaining, {5, 6, 2}},  // without an animation id
        {static_cast<ResponseFeeling>(99), {5, 6, 2}},
    };
    for (const auto& [feeling, expected] : fixed) {
        Set({5, 6, 2});
        controller->PlayFeelingAnimation(feeling, BaseAnimationsGreeting::GreetingFast);
        // Explaining takes its base from the id, so its row is about the call without one. The
        // values are set again first, so that the earlier call with GreetingFast cannot affect the
        // check.
        if (feeling == ResponseFeeling::Explaining) {
            Set({5, 6, 2});
            controller->PlayFeelingAnimation(feeling, std::nullopt);
        }
        EXPECT_EQ(Current(), expected) << static_cast<int>(feeling);
    }
    for (const auto talk :
         {BaseAnimationsPreachy::PreachyTalkInPlace, BaseAnimationsPreachy::PreachyTalkArticulating}) {
        Set({5, 6, 2});
        // With a preachy id, Explaining uses the id's own number as the base and clears both
        // layers.
        controller->PlayFeelingAnimation(ResponseFeeling::Explaining, talk);
        EXPECT_EQ(Current(), Parameters(static_cast<int>(talk), 0, 0));
    }
}

TEST_F(CharacterAnimationControllerTest, RandomChoicesCoverEveryListedAnimation) {
    ChooseAvatar("Bob");
    const std::vector<std::pair<ResponseFeeling, std::set<int>>> table = {
        {ResponseFeeling::Upset, {701, 702}},
        {ResponseFeeling::Excited, {201, 202, 203}},
        {ResponseFeeling::Surprised, {601, 602, 603, 604}},
        {ResponseFeeling::Flirty, {401, 402, 403}},
        {ResponseFeeling::Neutral, {101, 103, 104, 105}},
        {ResponseFeeling::Dance, {106, 107, 108, 109}},
        {ResponseFeeling::Happy, {501}},
    };
    // Comparing whole sets fails both for a listed id that is missing and for an unlisted one that
    // turns up. With even picks among four ids, the chance that a given one is missed in 200 tries
    // is 0.75 to the power 200, which is practically zero.
    for (const auto& [feeling, ids] : table) {
        EXPECT_EQ(BasesOver(feeling, 200), ids) << static_cast<int>(feeling);
    }
}

TEST_F(CharacterAnimationControllerTest, ScriptedAnimationsGoToTheParameterOfTheirEnumeration) {
    ChooseAvatar("Bob");
    // The enumeration type of the id selects the parameter, and the other two go back to rest.
    // From 5, 6, 2, NodStraight puts 3 in the arms layer, returns the base to 1 and clears the
    // hands.
    const std::vector<std::pair<AnimationId, Parameters>> table = {
        {NoArmsAnimations::NodStraight, {1, 3, 0}},
        {NoHandsAnimations::BowFoward, {1, 0, 1}},
        {BaseAnimationsGreeting::GreetingFast, {302, 0, 0}},
        {BaseAnimationsIdle::Idle_Stand_Looking, {105, 0, 0}},
        {BaseAnimations::Waving, {10, 0, 0}},
    };
    for (const auto& [id, expected] : table) {
        Set({5, 6, 2});
        controller->PlayFeelingAnimation(std::nullopt, id);
        EXPECT_EQ(Current(), expected) << AnimationIdValue(id);
    }
    Set({5, 6, 2});
    // With neither a feeling nor an id there is nothing to play, so even the layers stay as they
    // were.
    controller->PlayFeelingAnimation(std::nullopt, std::nullopt);
    EXPECT_EQ(Current(), Parameters(5, 6, 2));
}

TEST_F(CharacterAnimationControllerTest, WalkingAndDancingAreNotInterrupted) {
    ChooseAvatar("Bob");
    walker.moving = true;
    // 999 is the base that Walk sets, as the end of this test shows, so this is how a walking
    // avatar's parameters look.
    Set({999, 0, 0});
    controller->PlayFeelingAnimation(ResponseFeeling::Happy, std::nullopt);
    controller->PlayFeelingAnimation(std::nullopt, NoArmsAnimations::NodStraight);
    EXPECT_EQ(Current(), Parameters(999, 0, 0));
    walker.moving = false;

    controller->PlayFeelingAnimation(ResponseFeeling::Dance, std::nullopt);
    // The dance is picked at random, so its values are recorded here instead of being written out.
    // Neither another feeling nor a second dance may replace them.
    const Parameters dancing = Current();
    EXPECT_TRUE(controller->AnIndisturbableAnimationIsRunning());
    controller->PlayFeelingAnimation(ResponseFeeling::Happy, std::nullopt);
    controller->PlayFeelingAnimation(ResponseFeeling::Dance, std::nullopt);
    EXPECT_EQ(Current(), dancing);

    // The generic state's hook sends its message to the avatar's components; the controller sits
    // elsewhere, so the avatar's receiver passes it on.
    SceneObject* bob = characters->FindChild("Bob");
    bob->AddComponent<AnimationStatesTriggers>().controller = controller;
    // The return value counts the components that handled the message, so 1 means that the
    // receiver alone took it. Entering the generic state is what ends the hold of a dance.
    EXPECT_EQ(bob->SendMessage("EnteredGeneric"), 1u);
    EXPECT_FALSE(controller->AnIndisturbableAnimationIsRunning());
    controller->PlayFeelingAnimation(ResponseFeeling::Happy, std::nullopt);
    EXPECT_EQ(Current(), Parameters(501, 0, 0));

    // The static operations still act during a dance.
    controller->PlayFeelingAnimation(ResponseFeeling::Dance, std::nullopt);
    // Walk is static and is given just the animator, so the controller's dance state cannot hold
    // it back.
    CharacterAnimationController::Walk(controller->animator);
    EXPECT_EQ(Current(), Parameters(999, 0, 0));
}

TEST_F(CharacterAnimationControllerTest, EndOfSpeechEndsOnlyATalkingAnimation) {
    ChooseAvatar("Bob");
    // Bases 801 and 802 return to 1 with both layers cleared. Base 501 is not a talking animation,
    // so it keeps even its arms value of 3.
    const std::vector<std::pair<Parameters, Parameters>> table = {
        {{802, 4, 1}, {1, 0, 0}},
        {{801, 0, 2}, {1, 0, 0}},
        {{501, 3, 0}, {501, 3, 0}},
    };
    for (const auto& [before, after] : table) {
        Set(before);
        // Raising the event by hand takes the place of a sound finishing, so no speech has to be
        // synthesized or played.
        textToSpeech->OnPlayingSoundStopped.Raise();
        EXPECT_EQ(Current(), after) << std::get<0>(before);
    }
}

TEST_F(CharacterAnimationControllerTest, TheActiveAvatarsFaceShowsTheFeelingEvenWhileItWalksUntilSpeechEnds) {
    // Both avatars get a face before the choice is made, so the test can tell the chosen one from
    // the other.
    AvatarFace& bobFace = characters->FindChild("Bob")->AddComponent<AvatarFace>();
    AvatarFace& aliceFace = characters->FindChild("Alice")->AddComponent<AvatarFace>();
    ChooseAvatar("Bob");
    walker.moving = true;
    const Parameters before = Current();
    controller->PlayFeelingAnimation(ResponseFeeling::Shy, std::nullopt);
    EXPECT_EQ(Current(), before) << "the walking body is left alone";
    // One second is longer than the blend, so the weight has settled at exactly 1. Here it is a
    // float from 0 to 1, not the thousandths written to the animator.
    harness.RunFor(1.0);
    EXPECT_EQ(bobFace.Feeling(), ResponseFeeling::Shy);
    EXPECT_EQ(bobFace.Weight(), 1.0f);
    EXPECT_EQ(aliceFace.Weight(), 0.0f) << "only the avatar shown";

    controller->PlayFeelingAnimation(std::nullopt, AnimationId{NoArmsAnimations::NodStraight});
    EXPECT_EQ(bobFace.Feeling(), ResponseFeeling::Shy) << "a line without a feeling keeps the face";
    textToSpeech->OnPlayingSoundStopped.Raise();
    // The wait covers the hold and the full blend out, with 0.1 s to spare for frame times that do
    // not add up exactly.
    harness.RunFor(AvatarFace::HoldSeconds + AvatarFace::BlendSeconds + 0.1);
    EXPECT_EQ(bobFace.Weight(), 0.0f) << "the face relaxes a moment after the speech";
}

}  // namespace
}  // namespace companion
