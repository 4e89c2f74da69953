/*
 * Runs a scene's frame steps in a fixed order on the thread that constructed the loop, and
 * forwards application events to the scene as soon as they are reported. Time and input are
 * brought up to date before the frame's first Start or update step, so those steps work from the
 * same frame state.
 */
#include "platform/engine/FrameLoop.h"

#include "platform/async/MainThread.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Scene.h"
#include "platform/log/Log.h"

namespace companion {

FrameLoop::FrameLoop(Scene& scene, const Clock& clock) : scene_(scene), clock_(clock), lastFrame_(clock.Now()) {
    MainThread::BindCurrentThread();
    scene_.GetTime().AttachClock(clock_);
}

void FrameLoop::Step() {
    COMPANION_ASSERT_MAIN_THREAD();
    scene_.Load();

    // Read after Load, so the first delta covers the time since construction, loading included.
    const std::chrono::nanoseconds now = clock_.Now();
    // A clock is monotonic; a step back would only come from a broken clock, and counting it
    // would run time backwards.
    const std::chrono::nanoseconds delta = now > lastFrame_ ? now - lastFrame_ : std::chrono::nanoseconds(0);
    // Stored even after a step back: readings of 100, 90 and 95 give deltas of 0 and then 5.
    lastFrame_ = now;
    Time& time = scene_.GetTime();
    time.BeginFrame(delta);
    scene_.GetInput().BeginFrame();

    scene_.RunPendingStarts();
    while (time.BeginFixedStep()) {
        scene_.RunFixedUpdate();
        time.EndFixedStep();
    }
    MainThread::Drain();
    scene_.RunPendingStarts();
    scene_.RunUpdate();
    {
        Scene::DispatchScope scope(scene_);
        scene_.Routines().ResumeDue();
    }
    scene_.RunAnimationHooks();
    scene_.RunLateUpdate();
    scene_.FlushDestroyed();
    if (draw_) {
        // An exception from drawing is logged and ends here, so the caller can go on stepping.
        try {
            draw_();
        } catch (...) {
            Log::UnhandledError(std::current_exception());
        }
    }
}

void FrameLoop::NotifyApplicationPause(bool paused) { scene_.DispatchPause(paused); }

void FrameLoop::NotifyApplicationFocus(bool focused) { scene_.DispatchFocus(focused); }

void FrameLoop::NotifyApplicationQuit() {
    scene_.DispatchQuit();
    // Raised after the dispatch, so QuitRequested() is still false while components handle the
    // first quit.
    quitRequested_ = true;
}

}  // namespace companion
