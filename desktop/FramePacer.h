#pragma once
// Paces the window's frames: after a frame the loop waits for the rest of the shortest frame, and
// wakes at once for what the next frame must answer: a press or release of a key, button or
// finger, typed text, a quit, or work posted to the main thread (a chat answer, a synthesised
// line). Other events (pointer motion, window events) are handled while waiting but do not cut the
// wait, so moving the mouse does not run frames faster.
//
// The wait is SDL's own (SDL_WaitEventTimeout), which sleeps on the display connection. Posted
// work reaches it through a small thread that waits on the main-thread queue and pushes an SDL
// event of the pacer's own kind, once per frame at most.
//
// Threads: construct, Wait and destroy on the main thread, with SDL's video subsystem initialised.

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace companion {

class FramePacer {
public:
    static constexpr std::chrono::microseconds DefaultShortestFrame{16'000};

    explicit FramePacer(std::chrono::microseconds shortestFrame = DefaultShortestFrame);
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    // Call after each frame. Every event that arrives meanwhile goes to `handle`.
    void Wait(const std::function<void(const SDL_Event&)>& handle);

    // True for the events that end a wait (the pacer's own wake-up included).
    bool Wakes(const SDL_Event& event) const;

private:
    void WatchPostedWork();

    const std::chrono::microseconds shortestFrame_;
    const Uint32 wakeEvent_;
    std::chrono::steady_clock::time_point lastFrame_;

    std::mutex mutex_;
    std::condition_variable frameRan_;
    std::uint64_t frames_ = 0;  // guarded by mutex_; frames that have ended
    bool waiting_ = false;      // guarded by mutex_; the main thread is in Wait
    bool stopping_ = false;     // guarded by mutex_
    std::thread watcher_;
};

}  // namespace companion
