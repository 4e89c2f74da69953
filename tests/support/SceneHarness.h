#pragma once
// SceneHarness: the one scene fixture of the component tests. It owns a Scene, a ManualClock and
// the FrameLoop between them, and steps frames by exact amounts of time, so a test reads like the
// frames a user would see. The first frame loads the scene (every Awake, then every OnEnable): wire
// components before it. Construction binds the test's thread as the main thread and clears the
// main-thread queue; so does destruction, after the scene is gone.
//
// Time: Frame(s) advances the clock by s seconds, then runs one frame. RunFor(s, step) runs frames
// of `step` until exactly s seconds have passed (the last frame is shorter when s is not a multiple
// of step), counted in whole nanoseconds so that no rounding drifts.
//
// Threads: main thread only. RunUntilRealTime is for work finishing on other threads: it frames
// until the condition holds or a real-time bound passes, and never sleeps.

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "platform/async/MainThread.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"

namespace companion::test {

// Long enough never to fire on a slow sanitizer build, short enough to fail a hung test quickly.
inline constexpr std::chrono::milliseconds kBound{10000};

inline constexpr double kDefaultFrameSeconds = 0.02;

inline std::chrono::nanoseconds Seconds(double seconds) {
    return std::chrono::nanoseconds(std::llround(seconds * 1e9));
}

class SceneHarness {
public:
    SceneHarness() {
        MainThread::BindCurrentThread();
        MainThread::Clear();
    }
    ~SceneHarness() { MainThread::Clear(); }
    SceneHarness(const SceneHarness&) = delete;
    SceneHarness& operator=(const SceneHarness&) = delete;

    Scene& GetScene() { return scene_; }
    ManualClock& Clock() { return clock_; }
    FrameLoop& Loop() { return loop_; }

    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr) {
        return scene_.CreateObject(std::move(name), parent);
    }

    // Advances the clock by `seconds`, then runs one frame.
    void Frame(double seconds = kDefaultFrameSeconds) { Step(Seconds(seconds)); }
    void Frames(int count, double seconds = kDefaultFrameSeconds) {
        for (int i = 0; i < count; ++i) Frame(seconds);
    }
    // Runs frames of `step` seconds until exactly `seconds` have passed.
    void RunFor(double seconds, double step = kDefaultFrameSeconds) {
        auto remaining = Seconds(seconds);
        const auto frame = Seconds(step);
        while (remaining.count() > 0) {
            const auto delta = remaining < frame ? remaining : frame;
            Step(delta);
            remaining -= delta;
        }
    }
    // Runs frames until the condition holds, for at most `frames` frames; true when it held.
    bool RunUntil(const std::function<bool()>& condition, int frames = 200, double step = kDefaultFrameSeconds) {
        for (int i = 0; i < frames; ++i) {
            if (condition()) return true;
            Frame(step);
        }
        return condition();
    }
    // Frames for work that completes on other threads in real time: steps until the condition
    // holds or the real-time bound passes.
    bool RunUntilRealTime(const std::function<bool()>& condition, std::chrono::milliseconds bound = kBound,
                          double step = kDefaultFrameSeconds) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frame(step);
        }
        return true;
    }

    double GameTime() { return scene_.GetTime().GameTime(); }
    double RealTime() { return scene_.GetTime().RealtimeSinceStartup(); }

private:
    void Step(std::chrono::nanoseconds delta) {
        clock_.Advance(delta);
        loop_.Step();
    }

    ManualClock clock_;
    Scene scene_;
    FrameLoop loop_{scene_, clock_};
};

}  // namespace companion::test
