/*
 * Checks how game time, unscaled time and real time advance as frames run. Most tests move a
 * manual clock by exact amounts through Frame, so the expected values can be worked out by hand;
 * the last one runs a loop on the real steady clock. A probe component records what code inside a
 * fixed step and a frame step reads from the same Time object.
 */
#include "platform/engine/Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "platform/engine/SteadyClock.h"
#include "tests/platform/engine/EngineTestSupport.h"

namespace companion::testing {
namespace {

using namespace std::chrono_literals;

class TimeTest : public ::testing::Test, public EngineFixture {
protected:
    // Refers to the scene's own Time. This works because the fixture base, which holds the scene,
    // is built before this member.
    Time& time = scene.GetTime();
};

TEST_F(TimeTest, ManualStepsGiveExactDeltasSumsAndFrameCounts) {
    EXPECT_EQ(time.FrameCount(), 0);
    Frames(3, 100ms);
    EXPECT_EQ(time.FrameCount(), 3);
    // Durations are compared exactly, while the values in seconds are doubles and get the small
    // tolerance of EXPECT_DOUBLE_EQ.
    EXPECT_EQ(time.ScaledElapsed(), 300ms) << "no rounding drift over exact steps";
    EXPECT_DOUBLE_EQ(time.GameTime(), 0.3);
    EXPECT_DOUBLE_EQ(time.DeltaTime(), 0.1);
    EXPECT_DOUBLE_EQ(time.UnscaledTime(), 0.3);
    EXPECT_DOUBLE_EQ(time.UnscaledDeltaTime(), 0.1);
}

TEST_F(TimeTest, TimeScaleSlowsGameTimeButNotUnscaledTime) {
    Frame(100ms);
    time.SetTimeScale(0.5);
    Frames(2, 100ms);
    // 100 ms at full speed plus twice 100 ms at half speed gives 200 ms; unscaled time counts all
    // 300.
    EXPECT_EQ(time.ScaledElapsed(), 200ms);
    EXPECT_DOUBLE_EQ(time.DeltaTime(), 0.05);
    EXPECT_EQ(time.UnscaledElapsed(), 300ms);
    EXPECT_DOUBLE_EQ(time.UnscaledDeltaTime(), 0.1);

    time.SetTimeScale(0.0);
    Frame(100ms);
    EXPECT_EQ(time.ScaledElapsed(), 200ms) << "a scale of 0 freezes game time";
    EXPECT_DOUBLE_EQ(time.DeltaTime(), 0.0);
}

// Notes what time a fixed step and a frame step see.
class TimeProbe : public Component {
public:
    // -1 is no valid time, so a step that never ran shows up in the checks.
    double fixedDelta = -1, fixedTime = -1, frameDelta = -1, frameTime = -1;
    int fixedSteps = 0;

protected:
    void FixedUpdate() override {
        ++fixedSteps;
        // DeltaTime depends on the caller's step: here it gives the fixed delta, in Update the
        // length of the frame.
        fixedDelta = GetTime().DeltaTime();
        fixedTime = GetTime().GameTime();
    }
    void Update() override {
        frameDelta = GetTime().DeltaTime();
        frameTime = GetTime().GameTime();
    }
};

TEST_F(TimeTest, FixedStepsSeeTheFixedDeltaAndFollowTheScaledTime) {
    auto& probe = scene.CreateObject("Probe").AddComponent<TimeProbe>();
    time.SetFixedDeltaTime(0.025);
    // A frame of no length loads the scene without using up any fixed step.
    Frame(0ms);
    Frame(55ms);
    // 55 ms holds two steps of 25 ms. The remaining 5 ms carry over to the next frame.
    EXPECT_EQ(probe.fixedSteps, 2);
    EXPECT_DOUBLE_EQ(probe.fixedDelta, 0.025);
    EXPECT_DOUBLE_EQ(probe.fixedTime, 0.05);
    EXPECT_DOUBLE_EQ(probe.frameDelta, 0.055);
    EXPECT_DOUBLE_EQ(probe.frameTime, 0.055);

    // At a fifth of the speed with a fifth of the step, physics keeps pace with the slowed time.
    probe.fixedSteps = 0;
    time.SetTimeScale(0.2);
    time.SetFixedDeltaTime(0.025 * 0.2);
    Frame(45ms);  // 9 ms of game time, plus the 5 ms left over: two steps of 5 ms
    // Without the carried 5 ms, 9 ms would give a single step; now 4 ms remain.
    EXPECT_EQ(probe.fixedSteps, 2);
}

TEST_F(TimeTest, RealtimeSinceStartupReadsTheClockAtTheCall) {
    Frame(100ms);
    // Moves the clock without a frame, which separates the live reading from the values fixed when
    // the frame began.
    clock.Advance(250ms);
    EXPECT_DOUBLE_EQ(time.RealtimeSinceStartup(), 0.35);
    EXPECT_DOUBLE_EQ(time.UnscaledTime(), 0.1) << "frame values stay as the frame began";

    std::atomic<double> seen{0};
    // The call must also work off the main thread. The join makes sure the value is stored before
    // it is read.
    std::thread reader([&] { seen = time.RealtimeSinceStartup(); });
    reader.join();
    EXPECT_DOUBLE_EQ(seen.load(), 0.35);
}

TEST_F(TimeTest, BadSettingsAreRefusedAndChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double scale : {-0.1, nan, inf}) EXPECT_THROW(time.SetTimeScale(scale), std::invalid_argument) << scale;
    for (double step : {0.0, -0.02, nan, inf})
        EXPECT_THROW(time.SetFixedDeltaTime(step), std::invalid_argument) << step;
    EXPECT_THROW(time.SetMaximumFixedStepsPerFrame(0), std::invalid_argument);
    // These are the defaults, untouched by the refused calls.
    EXPECT_DOUBLE_EQ(time.TimeScale(), 1.0);
    EXPECT_DOUBLE_EQ(time.FixedDeltaTime(), 0.02);
    EXPECT_EQ(time.MaximumFixedStepsPerFrame(), 10);
}

TEST_F(TimeTest, TheAppClockNeverRunsBackwards) {
    SteadyClock steady;
    Scene appScene;
    FrameLoop appLoop(appScene, steady);
    std::chrono::nanoseconds previous = steady.Now();
    for (int i = 0; i < 100; ++i) {
        appLoop.Step();
        const std::chrono::nanoseconds now = steady.Now();
        EXPECT_GE(now, previous);
        // Zero is allowed, as two quick steps may read the same clock value.
        EXPECT_GE(appScene.GetTime().DeltaTime(), 0.0);
        previous = now;
    }
    EXPECT_EQ(appScene.GetTime().FrameCount(), 100);
}

}  // namespace
}  // namespace companion::testing
