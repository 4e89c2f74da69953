/*
 * Steps coroutines owned by components frame by frame and checks when each kind of wait wakes,
 * what ends a routine, and where its errors go. Small components write frame numbers or step names
 * into public fields; the tests start their routines, step frames and compare the records. A
 * routine begins in the frame of its StartRoutine call and moves on past a wait only in a later
 * frame. Frame numbers are mostly taken relative to the count read before the start. Results from
 * worker threads also enter through the frame step.
 */
#include "platform/engine/Routine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/log/Log.h"
#include "tests/platform/engine/EngineTestSupport.h"

namespace companion::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// Sets a flag when destroyed, to show that a stopped routine's frame is gone.
struct FrameGuard {
    bool* destroyed;
    // Locals of a coroutine die with its frame, whether it finishes or is destroyed while
    // suspended. The flag must outlive the frame.
    ~FrameGuard() { *destroyed = true; }
};

// A component whose routines the tests start from outside; it records the frame each step ran in.
class Runner : public Component {
public:
    // Filled by all routines of this component in the order they wake, so the list also shows
    // their order among each other.
    std::vector<std::int64_t> wokeInFrames;
    bool frameDestroyed = false;

    std::int64_t Frame() const { return GetTime().FrameCount(); }

    Routine WaitScaled(double seconds) {
        co_await WaitForSeconds{seconds};
        wokeInFrames.push_back(Frame());
    }
    Routine WaitReal(double seconds) {
        co_await WaitForSecondsRealtime{seconds};
        wokeInFrames.push_back(Frame());
    }
    // The loop has no normal end, so when the guard sets frameDestroyed, the suspended coroutine
    // has been torn down from outside.
    Routine EveryFrame() {
        FrameGuard guard{&frameDestroyed};
        for (;;) {
            co_await NextFrame{};
            wokeInFrames.push_back(Frame());
        }
    }
    // The coroutine keeps the parameter as a reference, so the caller's flag must stay alive until
    // the wait is over.
    Routine Until(const bool& flag) {
        co_await WaitUntil{[&flag] { return flag; }};
        wokeInFrames.push_back(Frame());
    }
};

class RoutineTest : public ::testing::Test, public EngineFixture {
protected:
    // The object and runner members are initialized before this body runs, so they are already in
    // the scene when it loads. Tests then start from a frame that has added no time.
    RoutineTest() {
        scene.Load();
        loop.Step();  // frame 1, zero length
    }
    SceneObject& object = scene.CreateObject("Object");
    Runner& runner = object.AddComponent<Runner>();
};

TEST_F(RoutineTest, WaitForSecondsWakesAtTheFirstFrameAtOrAfterItsEnd) {
    struct Case {
        double seconds;
        std::chrono::milliseconds frame;
        double scale;
        std::int64_t framesUntilWake;
    };
    // The wait ends at the first frame whose scaled time has reached it. For 0.25 s, frames at 0.1
    // and 0.2 are too early and the third wakes it. At scale 0.25 a 100 ms frame counts as 25 ms,
    // so 0.3 s takes 12 frames. Where the end falls exactly on a frame, rounding of the summed
    // time must not push the wake one frame later.
    const Case cases[] = {
        {0.3, 100ms, 1.0, 3},                           // exactly on a frame: that frame
        {0.25, 100ms, 1.0, 3},                          // between frames: the next one
        {0.0, 100ms, 1.0, 1},                           // never in the frame it began in
        {-1.0, 100ms, 1.0, 1},  {1.0, 100ms, 0.5, 20},  // half speed: twice as many frames
        {0.3, 100ms, 0.25, 12},
    };
    for (const Case& c : cases) {
        // Hides the test's own scene, so the time scale and frame count of one case cannot leak
        // into the next.
        EngineFixture fixture;
        fixture.scene.GetTime().SetTimeScale(c.scale);
        auto& r = fixture.scene.CreateObject("R").AddComponent<Runner>();
        // A frame of zero length starts the component without moving the clock.
        fixture.Frame(0ms);
        const std::int64_t began = r.Frame();
        r.StartRoutine(r.WaitScaled(c.seconds));
        // Three frames more than needed, so a second wake or a late one would show in the list,
        // which must hold exactly one entry.
        fixture.Frames(static_cast<int>(c.framesUntilWake) + 3, c.frame);
        EXPECT_THAT(r.wokeInFrames, ElementsAre(began + c.framesUntilWake)) << c.seconds << " s at scale " << c.scale;
    }
}

TEST_F(RoutineTest, RealtimeWaitsIgnoreTheTimeScale) {
    scene.GetTime().SetTimeScale(0.25);
    const std::int64_t began = runner.Frame();
    runner.StartRoutine(runner.WaitReal(0.5));
    runner.StartRoutine(runner.WaitScaled(0.5));
    // The real wait takes 0.5 / 0.1 = 5 frames. The scaled one gains 0.025 s a frame and takes 20,
    // so 25 frames cover both.
    Frames(25, 100ms);
    EXPECT_THAT(runner.wokeInFrames, ElementsAre(began + 5, began + 20));
}

TEST_F(RoutineTest, NextFrameAndWaitUntilResumeInLaterFramesOnly) {
    bool flag = true;
    const std::int64_t began = runner.Frame();
    runner.StartRoutine(runner.Until(flag));
    EXPECT_THAT(runner.wokeInFrames, IsEmpty()) << "a true predicate still waits for the next frame";
    Frame();
    EXPECT_THAT(runner.wokeInFrames, ElementsAre(began + 1));

    runner.wokeInFrames.clear();
    flag = false;
    // Started in frame began + 1. Three frames with a false flag lead to began + 4, so the wake
    // comes in began + 5.
    runner.StartRoutine(runner.Until(flag));
    Frames(3);
    flag = true;
    Frame();
    EXPECT_THAT(runner.wokeInFrames, ElementsAre(began + 5));

    runner.wokeInFrames.clear();
    // Begins in frame began + 5, which is why its first entry is began + 6.
    runner.StartRoutine(runner.EveryFrame());
    Frames(3);
    EXPECT_THAT(runner.wokeInFrames, ElementsAre(began + 6, began + 7, began + 8));
}

TEST_F(RoutineTest, DeactivatingTheObjectStopsTheRoutineForGood) {
    const RoutineHandle handle = runner.StartRoutine(runner.EveryFrame());
    Frame();
    object.SetActive(false);
    // Checked without stepping a frame: the coroutine is destroyed inside SetActive, so its locals
    // are released right there.
    EXPECT_TRUE(runner.frameDestroyed);
    EXPECT_FALSE(runner.IsRoutineRunning(handle));
    object.SetActive(true);
    Frames(3);
    // The one entry stems from the frame before the deactivation.
    EXPECT_EQ(runner.wokeInFrames.size(), 1u) << "reactivation does not bring it back";
}

TEST_F(RoutineTest, DisablingDestroyingOrStoppingEndsTheRoutine) {
    enum class How { Disable, Destroy, StopRoutine, StopAll, ParentInactive };
    // Each way of ending runs in its own fixture, with the routine already suspended in its second
    // wait, so one entry has been recorded.
    for (How how : {How::Disable, How::Destroy, How::StopRoutine, How::StopAll, How::ParentInactive}) {
        EngineFixture fixture;
        SceneObject& parent = fixture.scene.CreateObject("Parent");
        auto& r = parent.CreateChild("Child").AddComponent<Runner>();
        fixture.Frame();
        const RoutineHandle handle = r.StartRoutine(r.EveryFrame());
        fixture.Frame();
        switch (how) {
            case How::Disable:
                r.SetEnabled(false);
                break;
            case How::Destroy:
                fixture.scene.Destroy(r);
                break;
            case How::StopRoutine:
                r.StopRoutine(handle);
                break;
            case How::StopAll:
                r.StopAllRoutines();
                break;
            case How::ParentInactive:
                // The child's own active flag and its component's enabled flag stay on; losing an
                // active ancestor is enough.
                parent.SetActive(false);
                break;
        }
        EXPECT_TRUE(r.frameDestroyed) << static_cast<int>(how);
        EXPECT_EQ(r.wokeInFrames.size(), 1u);
        // A destroyed component may be gone after another frame, so r is not read again in that
        // case. The checks above come before any further step.
        if (how != How::Destroy) {
            fixture.Frames(2);
            EXPECT_EQ(r.wokeInFrames.size(), 1u) << static_cast<int>(how);
        }
    }
}

TEST_F(RoutineTest, ARoutineCannotBeStartedOnAnInactiveComponent) {
    // Must exist before the refused start, or the error line would not be captured.
    LogCapture capture;
    runner.SetEnabled(false);
    const RoutineHandle handle = runner.StartRoutine(runner.EveryFrame());
    // The refusal shows as an invalid handle and one error line, not as an exception.
    EXPECT_FALSE(handle.Valid());
    EXPECT_THAT(capture.ConsoleLines(LogLevel::Error),
                ElementsAre("Routine not started on 'Object': its component is not active and enabled"));
    runner.SetEnabled(true);
    Frames(2);
    EXPECT_THAT(runner.wokeInFrames, IsEmpty()) << "a refused routine does not start later either";
}

// A component whose routine stops itself, and one whose routine throws.
class SelfStopper : public Component {
public:
    std::vector<std::string> steps;
    RoutineHandle handle;
    Routine Run() {
        steps.push_back("before");
        co_await NextFrame{};
        // StartRoutine returns the handle only after the routine has begun, so the wait above is
        // needed for the handle to be set here. The coroutine is still executing, so the stop can
        // take effect only once it suspends again.
        StopRoutine(handle);
        steps.push_back("after stop");
        // Suspends here for the last time; the step below is not reached.
        co_await NextFrame{};
        steps.push_back("never");
    }
    Routine Throws() {
        co_await NextFrame{};
        throw std::runtime_error("routine broke");
    }
    // A bystander on the same component, to show that another routine's failure leaves it running.
    Routine Ticks() {
        for (;;) {
            co_await NextFrame{};
            steps.push_back("tick");
        }
    }
};

TEST_F(RoutineTest, ARoutineThatStopsItselfRunsOnToItsNextWait) {
    auto& stopper = scene.CreateObject("Stopper").AddComponent<SelfStopper>();
    stopper.handle = stopper.StartRoutine(stopper.Run());
    // The first frame reaches the stop; the other two would resume the routine if the stop had
    // been forgotten.
    Frames(3);
    EXPECT_THAT(stopper.steps, ElementsAre("before", "after stop"));
    EXPECT_FALSE(stopper.IsRoutineRunning(stopper.handle));
}

TEST_F(RoutineTest, AnEscapedExceptionIsLoggedAndEndsOnlyThatRoutine) {
    LogCapture capture;
    auto& component = scene.CreateObject("Thrower").AddComponent<SelfStopper>();
    const RoutineHandle broken = component.StartRoutine(component.Throws());
    component.StartRoutine(component.Ticks());
    // The throw happens in the first of these frames. A tick in both shows that the other routine
    // did not even lose the frame of the failure.
    Frames(2);
    EXPECT_THAT(capture.ConsoleLines(LogLevel::Exception), ElementsAre("Unhandled error: routine broke"));
    EXPECT_FALSE(component.IsRoutineRunning(broken));
    EXPECT_THAT(component.steps, ElementsAre("tick", "tick"));
}

// Routines that await other routines.
class Nester : public Component {
public:
    std::vector<std::string> steps;
    // With zero frames it finishes without suspending at all. The name is taken by value, so the
    // coroutine owns it across its waits.
    Routine Child(std::string name, int frames) {
        for (int i = 0; i < frames; ++i) co_await NextFrame{};
        steps.push_back(name + " done in frame " + std::to_string(GetTime().FrameCount()));
    }
    Routine FailingChild() {
        co_await NextFrame{};
        throw std::runtime_error("child failed");
    }
    Routine Parent() {
        steps.push_back("parent begins");
        co_await Child("first", 2);
        // Costs no frame: the child is done at once and the parent goes on in the same one.
        co_await Child("instant", 0);
        steps.push_back("parent after children");
        try {
            // The child fails during a later frame step, yet the exception comes out of this
            // co_await and can be caught like an ordinary one. It is not logged as unhandled,
            // because it does not escape the outermost routine.
            co_await FailingChild();
        } catch (const std::runtime_error& error) {
            steps.push_back(std::string("caught ") + error.what());
        }
        co_await WaitForSeconds{0.05};
        steps.push_back("parent ends in frame " + std::to_string(GetTime().FrameCount()));
    }
};

TEST_F(RoutineTest, NestedRoutinesRunToTheirEndAndPassTheirErrorsUp) {
    auto& nester = scene.CreateObject("Nester").AddComponent<Nester>();
    const std::int64_t began = scene.GetTime().FrameCount();
    nester.StartRoutine(nester.Parent());
    Frames(10);
    // The first child ends at +2 and the instant one in the same frame. The failing child takes
    // one more, so the last wait begins at +3, and its 0.05 s end five frames later at +8.
    EXPECT_THAT(nester.steps, ElementsAre("parent begins", "first done in frame " + std::to_string(began + 2),
                                          "instant done in frame " + std::to_string(began + 2), "parent after children",
                                          "caught child failed", "parent ends in frame " + std::to_string(began + 8)));
}

TEST_F(RoutineTest, StoppingTheParentDestroysTheNestedRoutine) {
    class Outer : public Component {
    public:
        bool innerDestroyed = false;
        Routine Inner() {
            FrameGuard guard{&innerDestroyed};
            for (;;) co_await NextFrame{};
        }
        // Only this routine is given to StartRoutine. Inner hangs on the co_await alone, so its
        // guard shows whether destruction reaches down the chain.
        Routine Run() { co_await Inner(); }
    };
    auto& outer = scene.CreateObject("Outer").AddComponent<Outer>();
    outer.StartRoutine(outer.Run());
    Frame();
    outer.StopAllRoutines();
    EXPECT_TRUE(outer.innerDestroyed);
}

// Awaits a task that a worker thread completes, and notes where and when it resumed.
class TaskWaiter : public Component {
public:
    std::thread::id resumedOn;
    // Zero stands for not resumed. The tests step frames before a resume is possible, so a real
    // resume stores a larger number.
    std::int64_t resumedInFrame = 0;
    int value = 0;
    std::string error;

    // Holds the task by value for as long as it waits. Success and failure both fall through to
    // the notes at the end, so either outcome records its thread and frame.
    Routine Await(Task<int> task) {
        try {
            value = co_await task;
        } catch (const std::exception& e) {
            error = e.what();
        }
        resumedOn = std::this_thread::get_id();
        resumedInFrame = GetTime().FrameCount();
    }
};

TEST_F(RoutineTest, AnAwaitedTaskResumesTheRoutineOnTheMainThreadInALaterFrame) {
    // A result and an exception must come back by the same route, so both run through the same
    // steps.
    for (const bool fails : {false, true}) {
        EngineFixture fixture;
        auto& waiter = fixture.scene.CreateObject("Waiter").AddComponent<TaskWaiter>();
        fixture.Frame();
        TaskCompletionSource<int> source;
        waiter.StartRoutine(waiter.Await(source.GetTask()));
        fixture.Frame();
        EXPECT_EQ(waiter.resumedInFrame, 0) << "still waiting";

        std::thread worker([&] {
            if (fails) {
                source.SetException(std::make_exception_ptr(std::runtime_error("backend down")));
            } else {
                source.SetResult(42);
            }
        });
        // After the join the task is certainly complete, so the zero checked below means that
        // completing it did not run the routine on the worker.
        worker.join();
        const std::int64_t completedAfter = fixture.scene.GetTime().FrameCount();
        EXPECT_EQ(waiter.resumedInFrame, 0) << "nothing runs until a frame polls the task";
        fixture.Frame();
        EXPECT_EQ(waiter.resumedInFrame, completedAfter + 1);
        // The test's own thread steps the frames, so it is the one the routine must continue on.
        EXPECT_EQ(waiter.resumedOn, std::this_thread::get_id());
        if (fails) {
            EXPECT_EQ(waiter.error, "backend down");
        } else {
            EXPECT_EQ(waiter.value, 42);
        }
    }
}

TEST_F(RoutineTest, AStoppedRoutineLetsGoOfItsTaskWithoutResuming) {
    auto& waiter = scene.CreateObject("Waiter").AddComponent<TaskWaiter>();
    Frame();
    TaskCompletionSource<int> source;
    waiter.StartRoutine(waiter.Await(source.GetTask()));
    Frame();
    // The task is still open here. Its later completion must find nothing to resume, since
    // resuming a destroyed coroutine is undefined behaviour.
    waiter.StopAllRoutines();
    std::thread worker([&] { source.SetResult(7); });
    worker.join();
    Frames(2);
    EXPECT_EQ(waiter.resumedInFrame, 0);
}

}  // namespace
}  // namespace companion::testing
