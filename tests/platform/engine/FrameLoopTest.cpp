/*
 * Pins down what one step of the frame loop does and in which order, from fixed steps and posted
 * work to late updates and drawing. A manual clock sets the length of each frame, so the number of
 * fixed steps can be stated exactly. Further tests cover application notifications, the binding of
 * the main thread and an error thrown while drawing.
 */
#include "platform/engine/FrameLoop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/log/Log.h"
#include "tests/platform/engine/EngineTestSupport.h"

namespace companion::testing {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

class FrameLoopTest : public ::testing::Test, public EngineFixture {};

// Writes every step of a frame to the journal, and starts a routine that notes each resumption.
class FrameOrder : public Recorder {
public:
    explicit FrameOrder(Journal& journal) : Recorder(journal, "c"), journal_(journal) {}

protected:
    void Start() override {
        // The override replaces the recorder's own step, so the base must be called for "Start" to
        // be noted.
        Recorder::Start();
        StartRoutine(Ticks());
    }

private:
    Routine Ticks() {
        for (;;) {
            // Waits before it writes, so the frame that starts the routine adds no entry; after
            // that there is one per resumption.
            co_await NextFrame{};
            journal_.push_back("routine");
        }
    }
    // A second reference to the same journal, needed because the one in Recorder is private.
    Journal& journal_;
};

TEST_F(FrameLoopTest, OneFrameRunsItsStepsInOrder) {
    scene.CreateObject("Object").AddComponent<FrameOrder>(journal);
    scene.AddAnimationHook([&] { journal.push_back("animator"); });
    loop.SetDrawCallback([&] { journal.push_back("draw"); });
    // Gets waking and starting out of the way. At 5 ms it is too short for a fixed step, and the
    // time stays owed to the next frame.
    Frame(5ms);
    journal.clear();

    std::thread worker([&] { MainThread::Post([&] { journal.push_back("posted"); }); });
    // The join guarantees that the call is queued before the frame begins, so its place within
    // that frame can be checked.
    worker.join();
    Frame(40ms);  // 45 ms of game time owe two fixed steps of 20 ms
    EXPECT_THAT(journal, ElementsAre("c.FixedUpdate", "c.FixedUpdate", "posted", "c.Update", "routine", "animator",
                                     "c.LateUpdate", "draw"));
}

TEST_F(FrameLoopTest, FixedStepsFollowTheAccumulatorUpToTheCatchUpCap) {
    // The two lists run in parallel: entry n of stepsPerFrame is the number of fixed steps
    // expected in frame n.
    struct Case {
        std::vector<int> frameMs;
        std::vector<int> stepsPerFrame;
    };
    const Case cases[] = {
        {{15, 15, 15, 15}, {0, 1, 1, 1}},  // owed: 15, 30 (10 left), 25 (5 left), 20 (0 left)
        {{20, 20}, {1, 1}},
        {{60}, {3}},
        {{1000, 20}, {10, 1}},  // capped at 10; the rest of the second is dropped, not owed
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so no time owed by the previous one carries over.
        EngineFixture fixture;
        int steps = 0;
        class Counter : public Component {
        public:
            // Counts into the caller's variable, which the loop sets back to zero before each
            // frame.
            explicit Counter(int& steps) : steps_(steps) {}

        protected:
            void FixedUpdate() override { ++steps_; }

        private:
            int& steps_;
        };
        fixture.scene.CreateObject("Counter").AddComponent<Counter>(steps);
        fixture.scene.Load();
        fixture.loop.Step();  // zero-length first frame: starts the component
        std::vector<int> seen;
        for (int ms : c.frameMs) {
            steps = 0;
            fixture.Frame(std::chrono::milliseconds(ms));
            seen.push_back(steps);
        }
        EXPECT_EQ(seen, c.stepsPerFrame) << "first frame " << c.frameMs.front() << " ms";
    }
}

TEST_F(FrameLoopTest, PauseFocusAndQuitReachEveryWokenComponent) {
    scene.CreateObject("On").AddComponent<Recorder>(journal, "on").recordFrameSteps = false;
    auto& off = scene.CreateObject("Off").AddComponent<Recorder>(journal, "off");
    off.recordFrameSteps = false;
    // Disabled but on an active object, so it still wakes and must be told.
    off.SetEnabled(false);
    SceneObject& asleep = scene.CreateObject("Asleep");
    // Made inactive before the component is added, so that the component does not wake.
    asleep.SetActive(false);
    asleep.AddComponent<Recorder>(journal, "asleep");
    Frame();
    journal.clear();

    loop.NotifyApplicationPause(true);
    loop.NotifyApplicationPause(false);
    loop.NotifyApplicationFocus(false);
    loop.NotifyApplicationFocus(true);
    EXPECT_FALSE(loop.QuitRequested());
    loop.NotifyApplicationQuit();
    EXPECT_TRUE(loop.QuitRequested());
    // Within each notification, the components are told in the order in which their objects were
    // created.
    EXPECT_THAT(journal, ElementsAre("on.Pause", "off.Pause", "on.Resume", "off.Resume", "on.Blur", "off.Blur",
                                     "on.Focus", "off.Focus", "on.Quit", "off.Quit"))
        << "a component that never woke is not told";
}

TEST_F(FrameLoopTest, BindsTheMainThread) {
    // Moves the binding to another thread. Without this, the final check would prove nothing, as
    // the test thread could still be bound from the fixture's setup.
    std::thread other([] { MainThread::BindCurrentThread(); });
    other.join();
    ASSERT_FALSE(MainThread::IsCurrent());
    // Constructing a loop is enough to bind the constructing thread; no step is run.
    FrameLoop another(scene, clock);
    EXPECT_TRUE(MainThread::IsCurrent());
}

TEST_F(FrameLoopTest, DrawCallbackErrorIsLoggedAndTheNextFrameRuns) {
    LogCapture capture;
    int draws = 0;
    loop.SetDrawCallback([&] {
        // The count goes up before the throw, so the failed draw is included and two frames give
        // 2.
        if (++draws == 1) throw std::runtime_error("window lost");
    });
    Frames(2);
    EXPECT_EQ(draws, 2);
    EXPECT_THAT(capture.ConsoleLines(LogLevel::Exception), ElementsAre("Unhandled error: window lost"));
}

}  // namespace
}  // namespace companion::testing
