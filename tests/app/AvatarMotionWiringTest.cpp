/*
 * Runs the avatar's motion inside the full app scene, frame by frame on a manual clock. SetUp
 * builds the scene, stands in for the wizard by setting a profile and raising its closed event,
 * and keeps pointers to the avatar and its animator. The tests then ask for feelings, click the
 * test panel or just let frames pass, and read the outcome from the animator's integer parameters,
 * its current state and the transforms. A parameter changes at once, while the state that follows
 * it is read after a further Step.
 */
#include "app/AvatarMotionWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/CompanionScene.h"
#include "avatar/CharacterAnimationController.h"
#include "avatar/GenerateAnimationsButtons.h"
#include "avatar/MoveTowardsTarget.h"
#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/ObjectPath.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Settings.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/ui/Button.h"
#include "platform/log/Log.h"
#include "tests/doubles/FakeAuthenticationPlatform.h"
#include "tests/doubles/FakeCloudKeyValueStore.h"
#include "tests/doubles/FakeGameServicesSignIn.h"
#include "tests/doubles/FakeHttpClient.h"
#include "tests/doubles/recognition/FakeMicrophone.h"
#include "tests/doubles/recognition/FakeMicrophonePermission.h"
#include "tests/doubles/recognition/FakeSpeechRecognizerFactory.h"
#include "tests/doubles/speech/FakeSpeechSynthesizerFactory.h"
#include "tests/support/RecordingApplicationService.h"
#include "tests/support/RecordingGameServices.h"
#include "tests/support/RecordingInAppReview.h"
#include "tests/support/TemporaryDirectory.h"
#include "wizard/BotConfigurationMenuController.h"

namespace companion {
namespace {

constexpr double Frame = 1.0 / 30.0;

// The app's own scene (CompanionScene, on test doubles of the outside services) with the avatar's
// motion wired onto it, as the composition root does, and a camera in front of the avatars.
class AvatarMotionWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.emplace(directory.Path());  // on the main thread, which the frame loop has bound
        app = std::make_unique<CompanionScene>(
            scene,
            CompanionScene::Platform{http, authentication, gameServices, cloudStore, *settings, recognizers,
                                     synthesizers, microphone, permission, application, review, games, games, games},
            CompanionScene::Addresses{"http://127.0.0.1:9", "http://127.0.0.1:9/geo", "http://127.0.0.1:9/probe",
                                      "http://127.0.0.1:9/privacy", "http://127.0.0.1:9/terms"});
        canvas = scene.FindObject("Canvas");
        motion = app->Motion;
        // The scene runs one frame before the profile is set and another after the menu closes,
        // before the avatar is looked up.
        Step();
        // What the wizard does once the stored profile is loaded: make it current and close.
        auto profile = std::make_shared<PlayerBotConfiguration>();
        // The second entry of the avatar list is used, and the same name finds its object under
        // Characters below.
        profile->UsedAvatartName = CompanionScene::Avatars()[1].name;
        app->Configuration->SetPlayerBotConfiguration(profile);
        app->Wizard->OnMenuClosed.Raise();
        // A fixed seed makes the random choice of animations repeat from run to run.
        app->Avatar->SeedRandom(7);
        Step();
        avatar = scene.FindObject("Characters")->FindChild(CompanionScene::Avatars()[1].name);
        animator = app->Avatar->animator;
    }
    void Step() {
        // Truncates to 33,333,333 ns, so engine time trails the summed Frame values by less than a
        // nanosecond a frame.
        clock.Advance(std::chrono::nanoseconds(static_cast<std::int64_t>(Frame * 1e9)));
        loop.Step();
    }
    // Steps frames until the condition holds or `seconds` have passed; the time it took.
    template <class Condition>
    double StepUntil(Condition condition, double seconds) {
        // Returns 0 if the condition already holds. Running out of time is not reported as a
        // failure, so callers must check the condition or the returned time themselves.
        double elapsed = 0.0;
        while (!condition() && elapsed < seconds) {
            Step();
            elapsed += Frame;
        }
        return elapsed;
    }
    int Base() const { return animator->GetInteger("BaseAnimations"); }
    std::string State() const { return animator->GetCurrentAnimatorStateInfo(0).name; }
    float Distance() const { return Vector3::Distance(avatar->GetTransform().Position(), motion.place->Position()); }
    // The dot product of two unit vectors: 1 is straight at the look target, 0.99 is about 8
    // degrees off and 0.8 about 37.
    float Facing() const {
        const Vector3 here = avatar->GetTransform().Position();
        return Vector3::Dot(avatar->GetTransform().Forward(), (motion.lookTarget->Position() - here).Normalized());
    }
    void ExpectAtItsPlaceFacingTheViewer() {
        EXPECT_LT(Distance(), 0.1f);
        EXPECT_GT(Facing(), 0.99f);
        EXPECT_FALSE(motion.walker->IsMoving());
    }

    LogCapture log;  // the start-up's complaints about the missing backend stay out of the output
    TemporaryDirectory directory;
    FakeHttpClient http;
    FakeAuthenticationPlatform authentication;
    FakeGameServicesSignIn gameServices;
    FakeCloudKeyValueStore cloudStore;
    // Empty until SetUp, because a plain member here would be constructed before the frame loop.
    std::optional<Settings> settings;
    FakeSpeechRecognizerFactory recognizers;
    FakeSpeechSynthesizerFactory synthesizers;
    FakeMicrophone microphone;
    FakeMicrophonePermission permission;
    test::RecordingApplicationService application;
    test::RecordingInAppReview review;
    test::RecordingGameServices games;
    // The platform services and the scene data CompanionScene holds outlive the scene.
    std::unique_ptr<CompanionScene> app;
    ManualClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
    SceneObject* canvas = nullptr;
    AvatarMotion motion;
    SceneObject* avatar = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AvatarMotionWiringTest, ADanceEndsAndTheNextFeelingPlays) {
    ASSERT_NE(avatar, nullptr);
    ASSERT_EQ(animator, avatar->GetComponent<Animator>());
    EXPECT_EQ(State(), "Overall_Generic 0");
    ExpectAtItsPlaceFacingTheViewer();

    // A Dance answer: the dance plays its two passes, protected from the next feelings.
    app->Avatar->PlayFeelingAnimation(ResponseFeeling::Dance, std::nullopt);
    // Read without a Step, since the request sets the parameter directly. Which of the four dances
    // comes is a random choice, so the test keeps the value and compares against it.
    const int dance = Base();
    ASSERT_GE(dance, 106);
    ASSERT_LE(dance, 109);
    Step();
    // Read after a Step so that the length is the dance state's and not that of the idle state
    // before it.
    const float passSeconds = animator->GetCurrentAnimatorStateInfo(0).length;
    // This request is dropped, not queued: when the dance ends the parameter goes to 1, not to
    // Happy's 501.
    app->Avatar->PlayFeelingAnimation(ResponseFeeling::Happy, std::nullopt);
    EXPECT_EQ(Base(), dance) << "a feeling does not interrupt the dance";

    const double danced = StepUntil([&] { return Base() != dance; }, 60.0);
    EXPECT_EQ(Base(), 1) << "the dance hands back to idle";
    // One frame of the dance ran before the measurement, hence the added Frame. For a pass of 4 s,
    // the measured time must lie between about 7.97 and 8.07 s.
    EXPECT_GE(danced + Frame, 2.0 * passSeconds);
    EXPECT_LE(danced, 2.0 * passSeconds + 2 * Frame);
    // Either is enough, since a dance may shift the avatar, turn it, or both. Without this check
    // the walk back would prove nothing.
    EXPECT_TRUE(Distance() > 0.5f || Facing() < 0.8f) << "the dance carried the avatar away";

    Step();  // the state machine is back in its generic state: the protection ends, the walk starts
    EXPECT_FALSE(app->Avatar->AnIndisturbableAnimationIsRunning());
    EXPECT_TRUE(motion.walker->IsMoving());
    // The parameter holds 999 while the walker moves and is back at 1 on arrival.
    EXPECT_EQ(Base(), 999);
    const double walked = StepUntil([&] { return !motion.walker->IsMoving(); }, 30.0);
    // The wait allows 30 s but the walk must take under 15, so a walk that never ends fails here
    // too.
    EXPECT_LT(walked, 15.0);
    ExpectAtItsPlaceFacingTheViewer();
    EXPECT_EQ(Base(), 1);

    // A Happy answer now plays, and returns to idle at 90 % of its clip.
    Step();
    // The same request that the dance refused is accepted now that the protection has ended.
    app->Avatar->PlayFeelingAnimation(ResponseFeeling::Happy, std::nullopt);
    EXPECT_EQ(Base(), 501);
    Step();
    EXPECT_EQ(State(), "HappyStandingHappy");
    const float happySeconds = animator->GetCurrentAnimatorStateInfo(0).length;
    const double happy = StepUntil([&] { return Base() != 501; }, 30.0);
    EXPECT_EQ(Base(), 1);
    // The same one-frame allowance as for the dance: a clip of 3 s should return to idle at 2.7 s,
    // measured as about 2.67 to 2.77.
    EXPECT_GE(happy + Frame, 0.9 * happySeconds);
    EXPECT_LE(happy, 0.9 * happySeconds + 2 * Frame);
    Step();
    EXPECT_EQ(State(), "Overall_Generic 0");
    // One more second of frames shows that the avatar stays in place after the gesture and does
    // not set off again.
    for (int i = 0; i < 30; ++i) Step();
    ExpectAtItsPlaceFacingTheViewer();
    EXPECT_EQ(animator->GetInteger("NoArmsAnimations"), 0);
    EXPECT_EQ(animator->GetInteger("NoHandsAnimations"), 0);
}

TEST_F(AvatarMotionWiringTest, TheTestPanelDrivesTheShownAvatarAndItsLayersReturnToIdle) {
    ASSERT_NE(motion.testPanel, nullptr);
    SceneObject* panel = FindObjectByPath(scene, "Canvas/AnimationsTestPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->ActiveSelf()) << "a developer panel, hidden in the app";
    // The panel starts inactive, so it is shown before one of its buttons is clicked.
    panel->SetActive(true);
    EXPECT_EQ(panel->Children().size(), 42u);
    SceneObject* nod = FindObjectByPath(scene, "Canvas/AnimationsTestPanel/NodStraight");
    ASSERT_NE(nod, nullptr);
    ASSERT_TRUE(nod->GetComponent<Button>()->Click());
    // The nod runs on the layer above: the base parameter stays at idle while NoArmsAnimations
    // takes the gesture's value.
    EXPECT_EQ(Base(), 1);
    EXPECT_EQ(animator->GetInteger("NoArmsAnimations"), 3);
    Step();
    const float nodSeconds = animator->GetCurrentAnimatorStateInfo(1).length;
    // The elapsed time is ignored because a timeout shows up in the next check, where the
    // parameter would still be 3.
    StepUntil([&] { return animator->GetInteger("NoArmsAnimations") == 0; }, 10.0);
    EXPECT_EQ(animator->GetInteger("NoArmsAnimations"), 0) << "the gesture's hook ends it after " << nodSeconds << " s";
    // The parameter is back at 0, but the layer needs another frame to leave the nod's state.
    Step();
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).name, "NoArms_None");
}

TEST_F(AvatarMotionWiringTest, TheCameraTurnsToTheShownAvatar) {
    SceneObject* camera = scene.FindObject("Camera");
    // The target point is read once, while the lambda below reads the camera afresh on each call,
    // so only the camera's turning is measured.
    const Vector3 point = avatar->FindChild("CameraTarget")->GetTransform().Position();
    const auto angle = [&] {
        return Vector3::Angle(camera->GetTransform().Forward(), point - camera->GetTransform().Position());
    };
    const float before = angle();
    // 120 frames are 4 s, the time the camera is given to come round.
    for (int i = 0; i < 120; ++i) Step();
    EXPECT_LT(angle(), before);
    EXPECT_LT(angle(), 0.5f);
    // The camera may only turn; its position has to stay exactly where it was.
    EXPECT_EQ(camera->GetTransform().Position(), Vector3(0.0f, 1.5f, -3.5f));
}

}  // namespace
}  // namespace companion
