#pragma once
// FrameScene: a bare scene on a manual clock for the wizard's component tests; Frame() advances the
// clock by exact seconds and runs one frame (the first loads the scene).

#include <chrono>

#include "platform/async/MainThread.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"

namespace companion::test {

class FrameScene {
public:
    FrameScene() { MainThread::Clear(); }
    ~FrameScene() { MainThread::Clear(); }

    void Frame(double seconds = 0.02) {
        clock.Advance(std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9 + 0.5)));
        loop.Step();
    }

    ManualClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
};

}  // namespace companion::test
