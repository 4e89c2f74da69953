/*
 * Drives an Animator frame by frame and checks which state each layer is in, what its hooks are
 * told and how it moves its object. A test sets integer parameters, then Frame advances the manual
 * clock and steps the loop; the animation step inside that frame compares the parameters with the
 * conditions of the states and switches the layer. A frame that switches calls exit and enter but
 * no update, so normalized time starts to grow one frame later. With clips of 2 seconds and frames
 * of 0.25, each update adds 0.125.
 */
#include "platform/engine/animation/Animator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/log/Log.h"
#include "tests/support/SceneHarness.h"

namespace companion {
namespace {

// Writes down every call it gets, and can set a parameter when its state runs past a point.
class RecordingHook final : public StateMachineBehaviour {
public:
    void OnStateEnter(Animator&, const AnimatorStateInfo& info, int layer) override {
        // The layer is written for an enter only; the updates and exits in the expected lists
        // carry none.
        calls.push_back("enter " + info.name + " " + std::to_string(layer));
    }
    void OnStateUpdate(Animator& animator, const AnimatorStateInfo& info, int) override {
        // std::to_string prints a floating value with six decimals, hence texts such as "0.125000"
        // in the expected lists.
        calls.push_back("update " + info.name + " " + std::to_string(info.normalizedTime));
        // Changes the parameter from inside the animation step, when this frame's state has
        // already been chosen, so the switch comes one frame later.
        if (resetAfter > 0.0f && info.normalizedTime > resetAfter) animator.SetInteger("Base", 1);
    }
    void OnStateExit(Animator&, const AnimatorStateInfo& info, int) override { calls.push_back("exit " + info.name); }

    std::vector<std::string> calls;
    // Normalized time after which the hook sets Base back to 1; 0 turns this off.
    float resetAfter = 0.0f;
};

// Sets a parameter in Update, before the frame's animation step.
class ParameterDriver final : public Component {
public:
    // Not owned. It must be set before the first frame, since LateUpdate reads through it in each
    // frame.
    Animator* animator = nullptr;
    // Values for the next Update, which applies them in order and then empties the list, so each
    // is set once.
    std::vector<std::pair<std::string, int>> pending;
    // State of layer 0 as LateUpdate found it, that is, after the animation step of the same
    // frame.
    std::string seenInLateUpdate;

protected:
    void Update() override {
        for (const auto& [name, value] : pending) animator->SetInteger(name, value);
        pending.clear();
    }
    void LateUpdate() override { seenInLateUpdate = animator->GetCurrentAnimatorStateInfo(0).name; }
};

// Builds one avatar with a two-layer controller and a driver component. Base chooses between the
// generic state and Happy on layer 0, Layer brings in Nod on layer 1.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto asset = std::make_shared<AnimatorController>();
        asset->parameters = {{"Base", 1}, {"Layer", 0}};
        // Both states of the first layer share one hook, so a single list shows the order of calls
        // across a switch.
        AnimatorController::State generic{"Overall_Generic 0", 2.0f, true, {{"Base", 1}}, {hook}};
        AnimatorController::State happy{"Happy", 2.0f, false, {{"Base", 501}}, {hook}};
        AnimatorController::State nod{"Nod", 1.0f, false, {{"Layer", 3}}, {}};
        // Empty has no condition. Listed after Nod, it leaves the layer to Nod while Layer is 3
        // and takes it back when Layer is 0.
        AnimatorController::State none{"Empty", 1.0f, true, {}, {}};
        asset->layers = {{"Base", {generic, happy}, 0}, {"NoArms", {nod, none}, 1}};
        SceneObject& avatar = scene.CreateObject("Avatar");
        animator = &avatar.AddComponent<Animator>();
        animator->runtimeAnimatorController = asset;
        driver = &avatar.AddComponent<ParameterDriver>();
        driver->animator = animator;
    }
    void Frame(double seconds = 0.25) {
        // The time must move before the step, because the frame takes its length from the clock.
        clock.Advance(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
        loop.Step();
    }

    // Created together with the fixture, so it is there when SetUp puts it into the states.
    std::shared_ptr<RecordingHook> hook = std::make_shared<RecordingHook>();
    // Must stay above the three references below, which are taken from it while the fixture is
    // built.
    companion::test::SceneHarness harness;
    ManualClock& clock = harness.Clock();
    Scene& scene = harness.GetScene();
    FrameLoop& loop = harness.Loop();
    Animator* animator = nullptr;
    ParameterDriver* driver = nullptr;
};

TEST_F(AnimatorTest, ParametersAreThoseOfTheAsset) {
    Frame();
    EXPECT_EQ(animator->GetInteger("Base"), 1);
    animator->SetInteger("Base", 501);
    EXPECT_EQ(animator->GetInteger("Base"), 501);
    LogCapture log;
    // An unknown name is no error for the caller: the write is dropped, the read gives 0, and the
    // calls together leave a single warning.
    animator->SetInteger("Missing", 7);
    EXPECT_EQ(animator->GetInteger("Missing"), 0);
    EXPECT_FALSE(animator->HasParameter("Missing"));
    EXPECT_EQ(log.ConsoleLines(LogLevel::Warning), std::vector<std::string>{"Parameter 'Missing' does not exist."});
}

TEST_F(AnimatorTest, StatesFollowTheParametersInTheFramesAnimationStep) {
    Frame();
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Overall_Generic 0");
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).name, "Empty") << "no state matches: the default";

    driver->pending = {{"Base", 501}, {"Layer", 3}};
    Frame();
    EXPECT_EQ(driver->seenInLateUpdate, "Happy") << "set in Update, applied before LateUpdate";
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).name, "Nod");

    animator->SetInteger("Base", 5);  // a value no state stands for: the layer stays
    animator->SetInteger("Layer", 0);
    Frame();
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Happy");
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).name, "Empty") << "the catch-all listed last";
    // A layer index that does not exist gives an info with an empty name instead of failing.
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(7).name, "");
}

TEST_F(AnimatorTest, HooksSeeEnterUpdatesWithNormalizedTimeAndExit) {
    Frame();
    animator->SetInteger("Base", 501);
    // The first of the ten frames leaves the generic state and enters Happy; the other nine update
    // it, up to 9 * 0.125 = 1.125.
    for (int i = 0; i < 10; ++i) Frame();
    animator->SetInteger("Base", 1);
    Frame();
    const std::vector<std::string> expected = {
        "enter Overall_Generic 0 0",
        "exit Overall_Generic 0",
        "enter Happy 0",
        "update Happy 0.125000",
        "update Happy 0.250000",
        "update Happy 0.375000",
        "update Happy 0.500000",
        "update Happy 0.625000",
        "update Happy 0.750000",
        "update Happy 0.875000",
        "update Happy 1.000000",
        "update Happy 1.125000",
        "exit Happy",
        "enter Overall_Generic 0 0",
    };
    EXPECT_EQ(hook->calls, expected) << "the time grows past 1 for a clip that does not loop";
}

TEST_F(AnimatorTest, AHookThatResetsTheParametersEndsItsStateInTheNextUpdate) {
    // Base goes back to 1 in the first update above 0.9. The updates run 0.125, 0.25 and so on, so
    // that is the eighth, at 1.0.
    hook->resetAfter = 0.9f;
    Frame();
    animator->SetInteger("Base", 501);
    for (int i = 0; i < 8; ++i) Frame();  // normalized time 0.875 after the seventh update
    EXPECT_EQ(animator->GetInteger("Base"), 501);
    Frame();  // 1.0: past the threshold, the hook resets
    EXPECT_EQ(animator->GetInteger("Base"), 1);
    // The reset came during the update, after the states were matched, so this frame still ends in
    // Happy.
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Happy");
    Frame();
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Overall_Generic 0");
}

TEST_F(AnimatorTest, ADisabledAnimatorStandsStillAndReentersWhenEnabled) {
    Frame();
    animator->SetInteger("Base", 501);
    Frame();
    animator->SetEnabled(false);
    // Counted after the switch-off, so the check covers the two frames that follow and not what
    // SetEnabled itself may record.
    const auto calls = hook->calls.size();
    Frame();
    Frame();
    EXPECT_EQ(hook->calls.size(), calls);
    animator->SetEnabled(true);
    Frame();
    EXPECT_EQ(hook->calls.back(), "enter Happy 0") << "parameters survive; the state is entered anew";
    EXPECT_EQ(animator->GetInteger("Base"), 501);
}

TEST_F(AnimatorTest, OwnHooksServeOnlyTheirAnimator) {
    auto own = std::make_shared<RecordingHook>();
    // Belongs to this animator and not to the asset, which the second animator below shares. It
    // can be added before the first frame, but the controller must be set already.
    animator->AddStateBehaviour(0, "Happy", own);
    SceneObject& other = scene.CreateObject("Other");
    auto& otherAnimator = other.AddComponent<Animator>();
    otherAnimator.runtimeAnimatorController = animator->runtimeAnimatorController;
    Frame();
    animator->SetInteger("Base", 501);
    otherAnimator.SetInteger("Base", 501);
    Frame();
    Frame();
    // Both animators enter and update Happy in the same frames; a hook attached through the shared
    // asset would show four entries.
    EXPECT_EQ(own->calls, (std::vector<std::string>{"enter Happy 0", "update Happy 0.125000"}))
        << "the other animator's Happy does not reach it";

    animator->Rebind();
    // Set again after the rebind, so that Happy is the state entered whatever value the parameter
    // holds by then.
    animator->SetInteger("Base", 501);
    Frame();
    EXPECT_EQ(own->calls.back(), "enter Happy 0") << "kept across a rebind";

    // An unknown state, an unknown layer and a null hook are each refused as a bad argument;
    // below, an animator without a controller is refused because there is nothing to look the
    // state up in.
    EXPECT_THROW(animator->AddStateBehaviour(0, "Missing", own), std::invalid_argument);
    EXPECT_THROW(animator->AddStateBehaviour(4, "Happy", own), std::invalid_argument);
    EXPECT_THROW(animator->AddStateBehaviour(0, "Happy", nullptr), std::invalid_argument);
    auto& bare = scene.CreateObject("Bare").AddComponent<Animator>();
    EXPECT_THROW(bare.AddStateBehaviour(0, "Happy", own), std::logic_error);
}

TEST_F(AnimatorTest, RootMotionMovesTheObjectWhileItsStateRuns) {
    auto asset = std::make_shared<AnimatorController>();
    asset->parameters = {{"Base", 1}};
    AnimatorController::State still{"Still", 2.0f, true, {{"Base", 1}}, {}};
    // The last two values are the root motion: a velocity in units per second and a turn about y
    // in degrees per second. The clip's length of 2 seconds does not scale them.
    AnimatorController::State dance{"Dance", 2.0f, true, {{"Base", 2}}, {}, {1.0f, 0.0f, 0.5f}, 90.0f};
    asset->layers = {{"Base", {still, dance}, 0}};
    SceneObject& dancer = scene.CreateObject("Dancer");
    auto& dancing = dancer.AddComponent<Animator>();
    dancing.runtimeAnimatorController = asset;
    Frame();
    dancing.SetInteger("Base", 2);
    Frame();  // enters: no motion yet
    EXPECT_EQ(dancer.GetTransform().Position(), Vector3::Zero());
    for (int i = 0; i < 4; ++i) Frame();  // one second in 0.25 s steps
    EXPECT_NEAR(Quaternion::Angle(dancer.GetTransform().Rotation(), Quaternion::Euler(0.0f, 90.0f, 0.0f)), 0.0f, 0.01f);
    const Vector3 moved = dancer.GetTransform().Position();
    // The speed is about 1.118 units per second. A path of that length bent into a quarter circle
    // spans only about 1.01, so the bound leaves room for the turn.
    EXPECT_GT(moved.Magnitude(), 0.9f);
    EXPECT_EQ(moved.y, 0.0f);
    EXPECT_GT(dancing.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    for (int i = 0; i < 8; ++i) Frame();
    // Four updates and eight more make 12 * 0.125 = 1.5. These steps are exact in binary, so no
    // tolerance is needed.
    EXPECT_EQ(dancing.GetCurrentAnimatorStateInfo(0).normalizedTime, 1.5f) << "a loop's time grows past 1";
    dancing.SetInteger("Base", 1);
    Frame();
    // Read after the frame that leaves Dance, so that only motion from the still state could
    // change it.
    const Vector3 left = dancer.GetTransform().Position();
    Frame();
    EXPECT_EQ(dancer.GetTransform().Position(), left) << "the still state carries no motion";
}

}  // namespace
}  // namespace companion
