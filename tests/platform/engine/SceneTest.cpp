/*
 * Checks the order in which a scene wakes, enables, starts, updates and destroys its components,
 * and how it runs animation hooks and accepts new objects. Recorder components push strings such
 * as "a1.Awake" into a shared journal, and the tests compare it with an exact sequence. A typical
 * test builds objects, runs Load or Frame, clears the journal, then acts and checks what was added
 * since. Small helper components change the scene from inside Awake or Update, where the order is
 * hardest to keep. The scene, the loop and the journal come from EngineFixture.
 */
#include "platform/engine/Scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/log/Log.h"
#include "tests/platform/engine/EngineTestSupport.h"

namespace companion::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SceneTest : public ::testing::Test, public EngineFixture {};

// Load makes two full passes, Awake for all and then OnEnable, so an OnEnable may count on its
// neighbours being awake. "off" still wakes because Awake depends on the object being active,
// while OnEnable and Start also need the component enabled.
TEST_F(SceneTest, LoadWakesEveryComponentThenEnablesThemThenStartsBeforeTheFirstUpdate) {
    SceneObject& a = scene.CreateObject("A");
    a.AddComponent<Recorder>(journal, "a1");
    a.AddComponent<Recorder>(journal, "a2");
    SceneObject& b = scene.CreateObject("B");
    b.AddComponent<Recorder>(journal, "b1");
    SceneObject& hidden = scene.CreateObject("Hidden");
    hidden.SetActive(false);
    hidden.AddComponent<Recorder>(journal, "h1");
    // The child itself was never deactivated; its inactive parent is enough to keep it asleep
    // through Load.
    scene.CreateObject("HiddenChild", &hidden).AddComponent<Recorder>(journal, "h2");
    b.AddComponent<Recorder>(journal, "off").SetEnabled(false);
    EXPECT_THAT(journal, IsEmpty()) << "nothing runs while the scene is being built";

    scene.Load();
    EXPECT_THAT(journal, ElementsAre("a1.Awake", "a2.Awake", "b1.Awake", "off.Awake", "a1.OnEnable", "a2.OnEnable",
                                     "b1.OnEnable"));

    journal.clear();
    Frame();
    EXPECT_THAT(Only(journal, "Start"), ElementsAre("a1.Start", "a2.Start", "b1.Start"));
    EXPECT_EQ(journal.front(), "a1.Start") << "Start comes before every other step of the frame";

    journal.clear();
    // Activating the parent wakes the child too, inside this call and without a frame. The two
    // passes hold here as well: h2 wakes before h1 is enabled.
    hidden.SetActive(true);
    EXPECT_THAT(journal, ElementsAre("h1.Awake", "h2.Awake", "h1.OnEnable", "h2.OnEnable"));

    journal.clear();
    Frame();
    EXPECT_THAT(Only(journal, "Start"), ElementsAre("h1.Start", "h2.Start"));
    EXPECT_THAT(Only(journal, "Update"), ElementsAre("a1.Update", "a2.Update", "b1.Update", "h1.Update", "h2.Update"));
}

TEST_F(SceneTest, FirstFrameLoadsTheSceneByItself) {
    scene.CreateObject("A").AddComponent<Recorder>(journal, "a");
    // No Load call comes first, so this frame has to wake the component before it can update it.
    Frame();
    EXPECT_TRUE(scene.IsLoaded());
    EXPECT_THAT(Only(journal, "Awake"), ElementsAre("a.Awake"));
    EXPECT_THAT(Only(journal, "Update"), ElementsAre("a.Update"));
}

// Adds a recorder to another object in its first Update.
class AddsInUpdate : public Component {
public:
    AddsInUpdate(Journal& journal, SceneObject& target) : journal_(journal), target_(target) {}

protected:
    void Update() override {
        // The guard keeps later frames from adding a second recorder, which would break the exact
        // journal of the second frame.
        if (added_) return;
        added_ = true;
        target_.AddComponent<Recorder>(journal_, "late");
        // Pushed after AddComponent returns, so entries in front of "added" prove that Awake and
        // OnEnable ran inside that call.
        journal_.push_back("added");
    }

private:
    Journal& journal_;
    SceneObject& target_;
    bool added_ = false;
};

TEST_F(SceneTest, ComponentAddedAtRunTimeWakesAtOnceAndStartsBeforeItsFirstUpdate) {
    SceneObject& target = scene.CreateObject("Target");
    scene.CreateObject("Adder").AddComponent<AddsInUpdate>(journal, target);
    Frame();
    EXPECT_THAT(journal, ElementsAre("late.Awake", "late.OnEnable", "added"))
        << "no Update, LateUpdate or fixed step before its Start";
    journal.clear();
    Frame();
    // The full order of one frame for one component. A single FixedUpdate shows that the default
    // frame length covers one fixed step here.
    EXPECT_THAT(journal, ElementsAre("late.Start", "late.FixedUpdate", "late.Update", "late.LateUpdate"));
}

// While waking, adds a component to another object and activates that object.
class WakesAnother : public Recorder {
public:
    WakesAnother(Journal& journal, SceneObject& other) : Recorder(journal, "waker"), journal_(journal), other_(other) {}

protected:
    void Awake() override {
        // The base call writes "waker.Awake"; it comes first so that the entry precedes anything
        // the next two lines cause.
        Recorder::Awake();
        // The other object is still inactive, so this component stays asleep until SetActive wakes
        // it together with "sleeper".
        other_.AddComponent<Recorder>(journal_, "added");
        other_.SetActive(true);
    }

private:
    Journal& journal_;
    SceneObject& other_;
};

TEST_F(SceneTest, ComponentsAddedOrActivatedDuringWakeUpWakeBeforeAnyIsEnabled) {
    SceneObject& other = scene.CreateObject("Other");
    other.SetActive(false);
    other.AddComponent<Recorder>(journal, "sleeper");
    scene.CreateObject("Waker").AddComponent<WakesAnother>(journal, other);
    scene.CreateObject("Plain").AddComponent<Recorder>(journal, "plain");
    scene.Load();
    // "Other" was created first but wakes last: it became active during the pass, so its
    // components queue behind "plain", which was already waiting. No OnEnable runs until that
    // queue is empty.
    EXPECT_THAT(journal, ElementsAre("waker.Awake", "plain.Awake", "sleeper.Awake", "added.Awake", "waker.OnEnable",
                                     "plain.OnEnable", "sleeper.OnEnable", "added.OnEnable"));
}

// Destroys its target in the first Update after it is armed and notes what it sees right after.
class Destroyer : public Component {
public:
    Destroyer(Journal& journal, SceneObject& target) : journal_(journal), target_(target) {}

    // Lets a test run a start-up frame before the destruction, so that start-up entries can be
    // cleared away.
    bool armed = false;

protected:
    void Update() override {
        // After the frame of the destruction target_ refers to a dead object, so done_ must keep
        // later updates away from it.
        if (!armed || done_) return;
        done_ = true;
        GetScene().Destroy(target_);
        // Reading the target here is valid because Destroy just marks it; the object itself lives
        // until the end of the frame.
        journal_.push_back(target_.IsDestroyed() ? "marked" : "not marked");
    }

private:
    Journal& journal_;
    SceneObject& target_;
    bool done_ = false;
};

TEST_F(SceneTest, DestructionWaitsForTheEndOfTheFrameAndTakesTheSubtree) {
    SceneObject& victim = scene.CreateObject("Victim");
    auto& killer = scene.CreateObject("Killer").AddComponent<Destroyer>(journal, victim);
    auto& victimRecorder = victim.AddComponent<Recorder>(journal, "victim");
    // Silences the per-frame steps of this recorder, leaving its OnDisable and OnDestroy in the
    // journal for the exact comparison.
    victimRecorder.recordFrameSteps = false;
    scene.CreateObject("Child", &victim).AddComponent<Recorder>(journal, "child").recordFrameSteps = false;
    scene.CreateObject("Witness").AddComponent<Recorder>(journal, "witness");
    // Weak pointers can tell that the objects are gone without keeping them alive; the plain
    // references dangle after the second frame.
    std::weak_ptr<Recorder> weak = victimRecorder.WeakSelf<Recorder>();
    std::weak_ptr<SceneObject> weakObject = victim.WeakSelf();
    bool drawnAfterRemoval = false;
    // Each frame overwrites the flag, so the first frame leaves it false and the second must set
    // it. An expired pointer means the recorder was really freed, not just hidden from FindObject.
    loop.SetDrawCallback([&] { drawnAfterRemoval = scene.FindObject("Victim") == nullptr && weak.expired(); });
    Frame();  // starts everything
    journal.clear();

    killer.armed = true;
    Frame();
    // The witness still gets its Update and LateUpdate after the mark. Then the whole subtree is
    // disabled before any of it is destroyed, parent first. The two objects left are Killer and
    // Witness.
    EXPECT_THAT(journal, ElementsAre("witness.FixedUpdate", "marked", "witness.Update", "witness.LateUpdate",
                                     "victim.OnDisable", "child.OnDisable", "victim.OnDestroy", "child.OnDestroy"));
    EXPECT_TRUE(drawnAfterRemoval) << "the front-end never sees a destroyed object";
    EXPECT_TRUE(weakObject.expired());
    EXPECT_EQ(scene.FindObject("Child"), nullptr);
    EXPECT_EQ(scene.ObjectCount(), 2u);
}

TEST_F(SceneTest, DestroyingAComponentKeepsItsObject) {
    SceneObject& object = scene.CreateObject("Holder");
    auto& gone = object.AddComponent<Recorder>(journal, "gone");
    object.AddComponent<Recorder>(journal, "kept").recordFrameSteps = false;
    gone.recordFrameSteps = false;
    Frame();
    journal.clear();

    scene.Destroy(gone);
    // Carries out the pending destruction at once, so no frame is needed. After this line the
    // reference "gone" must not be used.
    scene.FlushDestroyed();
    EXPECT_THAT(journal, ElementsAre("gone.OnDisable", "gone.OnDestroy"));
    EXPECT_EQ(object.Components().size(), 1u);
    EXPECT_EQ(object.GetComponent<Recorder>(), object.Components().front());
}

// OnDisable and OnDestroy are the counterparts of OnEnable and Awake, so a component that never
// had the first pair gets neither of the others.
TEST_F(SceneTest, ComponentsThatNeverWokeAreDestroyedWithoutCallbacks) {
    SceneObject& sleeping = scene.CreateObject("Sleeping");
    sleeping.SetActive(false);
    sleeping.AddComponent<Recorder>(journal, "never");
    Frame();
    scene.Destroy(sleeping);
    Frame();
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST_F(SceneTest, DestroyingTheSceneDisablesThenDestroysEverything) {
    // Declared outside the block because the recorders still write to it while the scene is being
    // destroyed.
    Journal ownJournal;
    {
        Scene local;
        local.CreateObject("A").AddComponent<Recorder>(ownJournal, "a");
        local.CreateObject("B").AddComponent<Recorder>(ownJournal, "b");
        local.Load();
        ownJournal.clear();
    }
    EXPECT_THAT(ownJournal, ElementsAre("a.OnDisable", "b.OnDisable", "a.OnDestroy", "b.OnDestroy"));
}

class ThrowsInAwake : public Component {
protected:
    void Awake() override { throw std::runtime_error("cannot wake"); }
};

TEST_F(SceneTest, ExceptionInALifecycleStepIsLoggedAndTheOthersGoOn) {
    LogCapture capture;
    scene.CreateObject("Broken").AddComponent<ThrowsInAwake>();
    scene.CreateObject("Fine").AddComponent<Recorder>(journal, "fine");
    Frame();
    // Exactly one line is expected: the failure is reported once and the exception does not leave
    // Frame, which lets "fine" reach its Update.
    EXPECT_THAT(capture.ConsoleLines(LogLevel::Exception), ElementsAre("Unhandled error: cannot wake"));
    EXPECT_THAT(Only(journal, "Update"), ElementsAre("fine.Update"));
}

TEST_F(SceneTest, AnimationHooksRunEachFrameUntilRemoved) {
    int runs = 0;
    AnimationHookHandle handle = scene.AddAnimationHook([&] { ++runs; });
    Frames(2);
    scene.RemoveAnimationHook(handle);
    Frame();
    EXPECT_EQ(runs, 2);
    // An empty function is refused when it is added, before a frame could try to call it.
    EXPECT_THROW(scene.AddAnimationHook({}), std::invalid_argument);
}

// Has only an Update of its own; counts how often each step reaches it.
class UpdateOnly : public Component {
public:
    int updates = 0;
    int fixedUpdates = 0;
    int lateUpdates = 0;

protected:
    void Update() override { ++updates; }
    void FixedUpdate() override {
        ++fixedUpdates;
        // The base step is what marks itself as empty. Without this call the scene would keep
        // calling the override and the count would reach 5.
        Component::FixedUpdate();
    }
    void LateUpdate() override {
        ++lateUpdates;
        Component::LateUpdate();
    }
};

TEST_F(SceneTest, ComponentsWithoutAStepOfTheirOwnAreNotCalledForItAgain) {
    // The empty steps of the base mark themselves; this component lets them run once to see it.
    auto& counted = scene.CreateObject("Counted").AddComponent<UpdateOnly>();
    scene.CreateObject("Other").AddComponent<Recorder>(journal, "other");
    Frames(5);
    EXPECT_EQ(counted.updates, 5);
    EXPECT_EQ(counted.lateUpdates, 1);
    // Together with the next line this pins the count to exactly one.
    EXPECT_GE(counted.fixedUpdates, 1);
    EXPECT_LE(counted.fixedUpdates, 1);
    // The others' steps go on.
    EXPECT_EQ(Only(journal, "LateUpdate").size(), 5u);
}

TEST_F(SceneTest, AnimationHooksMayRemoveThemselvesAndOthersOrAddHooksWhileRunning) {
    std::vector<std::string> ran;
    AnimationHookHandle second;
    // The handles are captured by reference because they get their values after the lambda is
    // made; the hook reads them when a frame runs it.
    AnimationHookHandle first = scene.AddAnimationHook([&] {
        ran.push_back("first");
        // Removes itself and the next one; adds one that runs from the next frame on.
        scene.RemoveAnimationHook(first);
        scene.RemoveAnimationHook(second);
        // The inner lambda refers to the test's own "ran", not to the outer lambda, so it stays
        // valid after the outer hook is removed.
        scene.AddAnimationHook([&] { ran.push_back("added"); });
    });
    second = scene.AddAnimationHook([&] { ran.push_back("second"); });
    scene.AddAnimationHook([&] { ran.push_back("third"); });
    Frame();
    EXPECT_THAT(ran, ElementsAre("first", "third"));
    ran.clear();
    Frame();
    // "added" was registered after "third" and so runs behind it.
    EXPECT_THAT(ran, ElementsAre("third", "added"));
}

TEST_F(SceneTest, CreateObjectRefusesAParentFromAnotherScene) {
    Scene other;
    SceneObject& foreign = other.CreateObject("Foreign");
    EXPECT_THROW(scene.CreateObject("Child", &foreign), std::invalid_argument);
    // The refusal leaves no half-made child behind.
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

}  // namespace
}  // namespace companion::testing
