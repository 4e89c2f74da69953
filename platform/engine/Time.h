#pragma once
// The frame clock that components read: scaled game time and its per-frame delta, the time scale,
// the fixed (physics) step, unscaled time, real time since start and the frame count.
//
// One Time lives in each Scene (Scene::GetTime(), Component::GetTime()); the FrameLoop that drives
// the scene advances it once per frame from its injected clock. It is an object, not a global, so
// a test can run several scenes side by side, each with its own manual clock.
//
// Values are taken at the start of a frame and stay fixed for the whole frame, so every component
// of a frame sees the same time. Inside FixedUpdate, GameTime() and DeltaTime() give the fixed-step
// time and the fixed step, as physics code expects. Time is counted in whole nanoseconds inside, so
// a manual clock stepped by exact deltas gives exact sums (three steps of 0.1 s reach 0.3 s).
//
// Threads: RealtimeSinceStartup() may be called from any thread once a frame loop drives the scene;
// everything else is main thread only.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace companion {

class Clock;

class Time {
public:
    Time() = default;
    Time(const Time&) = delete;
    Time& operator=(const Time&) = delete;

    // Scaled game time in seconds at the start of this frame (the fixed-step time in FixedUpdate).
    double GameTime() const;
    // Scaled duration of this frame in seconds (the fixed step in FixedUpdate).
    double DeltaTime() const;
    double UnscaledTime() const { return Seconds(unscaledTime_); }
    double UnscaledDeltaTime() const { return Seconds(unscaledDelta_); }
    // Real time since the frame loop started, read from the clock at the moment of the call.
    double RealtimeSinceStartup() const;
    double FixedTime() const { return Seconds(fixedTime_); }
    // Number of the current frame: 0 before the first frame, 1 during the first.
    std::int64_t FrameCount() const { return frameCount_; }
    bool InFixedStep() const { return inFixedStep_; }

    double TimeScale() const { return timeScale_; }
    // 1 is real time, 0 freezes game time (and with it scaled waits and fixed steps); takes effect
    // from the next frame. A negative or non-finite scale is refused with std::invalid_argument.
    void SetTimeScale(double scale);
    double FixedDeltaTime() const { return fixedDeltaSeconds_; }
    // The fixed step in seconds of game time; refused with std::invalid_argument unless it is a
    // positive, finite number.
    void SetFixedDeltaTime(double seconds);
    // After a long frame (a hitch, a debugger stop) the fixed steps owed would take longer than the
    // frame they catch up on; at most this many run per frame and the rest are dropped.
    int MaximumFixedStepsPerFrame() const { return maximumFixedSteps_; }
    void SetMaximumFixedStepsPerFrame(int steps);

    // The exact counts behind GameTime() and UnscaledTime() at the start of this frame; routine
    // waits compare against these.
    std::chrono::nanoseconds ScaledElapsed() const { return scaledTime_; }
    std::chrono::nanoseconds UnscaledElapsed() const { return unscaledTime_; }

private:
    friend class FrameLoop;

    static double Seconds(std::chrono::nanoseconds value) { return static_cast<double>(value.count()) * 1e-9; }

    void AttachClock(const Clock& clock);
    void BeginFrame(std::chrono::nanoseconds unscaledDelta);
    // Starts the next fixed step owed by this frame, or returns false when none is owed.
    bool BeginFixedStep();
    void EndFixedStep() { inFixedStep_ = false; }

    std::atomic<const Clock*> clock_{nullptr};
    std::atomic<std::int64_t> clockStart_{0};

    std::int64_t frameCount_ = 0;
    std::chrono::nanoseconds scaledTime_{0};
    std::chrono::nanoseconds scaledDelta_{0};
    std::chrono::nanoseconds unscaledTime_{0};
    std::chrono::nanoseconds unscaledDelta_{0};
    std::chrono::nanoseconds fixedTime_{0};
    std::chrono::nanoseconds fixedAccumulator_{0};
    std::chrono::nanoseconds fixedDelta_{20'000'000};
    double fixedDeltaSeconds_ = 0.02;
    double timeScale_ = 1.0;
    int maximumFixedSteps_ = 10;
    int fixedStepsThisFrame_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace companion
