#pragma once
// The scene the shell tests build on: a scene driven by a manual clock through a frame loop, a
// private settings store, and a log capture. Frame(seconds) advances the clock and runs one frame;
// RunFor steps whole frames of a given length.
//
// Threads: main thread only (the fixture binds the test's thread).

#include <chrono>
#include <cmath>

#include "platform/async/MainThread.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Settings.h"
#include "platform/log/Log.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion::test {

class ShellScene {
public:
    ShellScene() { MainThread::Clear(); }
    ~ShellScene() { MainThread::Clear(); }
    ShellScene(const ShellScene&) = delete;
    ShellScene& operator=(const ShellScene&) = delete;

    void Frame(double seconds = 0.02) {
        clock.Advance(std::chrono::nanoseconds(std::llround(seconds * 1e9)));
        loop.Step();
    }
    // Frames of `step` seconds until `seconds` have passed.
    void RunFor(double seconds, double step = 1.0) {
        for (double done = 0.0; done + step / 2 < seconds; done += step) Frame(step);
    }

private:
    // The test's thread is the main thread before anything main-thread-only is made.
    struct MainThreadBinding {
        MainThreadBinding() { MainThread::BindCurrentThread(); }
    } binding_;

public:
    // Declared before the scene: the capture outlives it, whose teardown may still log.
    LogCapture log;
    TemporaryDirectory directory;
    Settings settings{directory.Path()};
    ManualClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
};

}  // namespace companion::test
