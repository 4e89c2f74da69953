#pragma once
// Helpers shared by the config component tests: a scene driven frame by frame by a manual clock,
// a temporary settings directory, and a bounded wait for work that finishes on other threads.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "platform/async/MainThread.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion::testing {

// Long enough never to fire on a slow sanitizer build, short enough to fail a hung test quickly.
inline constexpr std::chrono::milliseconds kBound{10000};

// Makes the test's thread the main thread from construction on, for members built before the
// harness (the settings store checks its thread).
struct MainThreadBinding {
    MainThreadBinding() { MainThread::BindCurrentThread(); }
};

using companion::TemporaryDirectory;

// One scene and its frame loop on a manual clock. The first Frame() loads the scene (every Awake,
// then every OnEnable), so wire components before it.
class SceneHarness {
public:
    SceneHarness() { MainThread::Clear(); }
    ~SceneHarness() { MainThread::Clear(); }

    Scene& GetScene() { return scene_; }
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr) {
        return scene_.CreateObject(std::move(name), parent);
    }

    // Advances the clock by seconds, then runs one frame.
    void Frame(double seconds = 0.02) {
        clock_.Advance(std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9)));
        loop_.Step();
    }
    // Runs frames of `step` seconds until `seconds` have passed.
    void RunFor(double seconds, double step = 0.02) {
        const int frames = static_cast<int>(seconds / step + 0.5);
        for (int i = 0; i < frames; ++i) Frame(step);
    }
    // Runs frames until the condition holds, for at most `frames` frames; true when it held.
    bool RunUntil(const std::function<bool()>& condition, int frames = 200, double step = 0.02) {
        for (int i = 0; i < frames; ++i) {
            if (condition()) return true;
            Frame(step);
        }
        return condition();
    }
    // Frames for work that completes on other threads in real time: steps until the condition
    // holds or the real-time bound passes.
    bool RunUntilRealTime(const std::function<bool()>& condition, std::chrono::milliseconds bound = kBound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frame();
        }
        return true;
    }

    double GameTime() { return scene_.GetTime().GameTime(); }
    double RealTime() { return scene_.GetTime().RealtimeSinceStartup(); }

private:
    ManualClock clock_;
    Scene scene_;
    FrameLoop loop_{scene_, clock_};
};

}  // namespace companion::testing
