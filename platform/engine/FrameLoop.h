#pragma once
// Drives a Scene one frame at a time from an injected Clock (SteadyClock in the app, ManualClock in
// tests). Step() runs one frame, in this order:
//   1. the first frame loads the scene (every Awake, then every OnEnable);
//   2. Time advances by the clock's delta; Input takes in what the front-end reported;
//   3. pending Start calls;
//   4. the fixed steps the accumulator owes (FixedUpdate each), at most
//      Time::MaximumFixedStepsPerFrame() of them;
//   5. the main-thread queue is drained (work posted from other threads, platform/async/MainThread.h);
//   6. Start calls for components enabled since step 3, then Update;
//   7. due routines resume;
//   8. the animation hooks run;
//   9. LateUpdate;
//  10. destroyed objects and components are removed (OnDisable, OnDestroy), so the front-end never
//      draws something already destroyed;
//  11. the draw callback (the front-end) runs.
// The front-end reports app pause, focus and quit; they reach every component at once.
//
// The loop's thread is the main thread: the constructor binds it (MainThread::BindCurrentThread).
// Everything here runs on that thread.

#include <chrono>
#include <functional>

namespace companion {

class Clock;
class Scene;

class FrameLoop {
public:
    FrameLoop(Scene& scene, const Clock& clock);
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    void Step();
    void SetDrawCallback(std::function<void()> draw) { draw_ = std::move(draw); }

    void NotifyApplicationPause(bool paused);
    void NotifyApplicationFocus(bool focused);
    // Tells every component the app quits and raises QuitRequested(); the front-end then stops
    // stepping and destroys the scene.
    void NotifyApplicationQuit();
    bool QuitRequested() const { return quitRequested_; }

    Scene& GetScene() { return scene_; }

private:
    Scene& scene_;
    const Clock& clock_;
    std::chrono::nanoseconds lastFrame_;
    std::function<void()> draw_;
    bool quitRequested_ = false;
};

}  // namespace companion
