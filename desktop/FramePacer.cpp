#include "desktop/FramePacer.h"

#include "platform/async/MainThread.h"

namespace companion {
namespace {

// The watcher's sleep on the queue is cut short by the pacer's end (see the destructor); the slice
// only bounds a wait that missed it.
constexpr std::chrono::milliseconds kWatchSlice{1000};

Uint32 RegisterWakeEvent() {
    const Uint32 type = SDL_RegisterEvents(1);
    return type == static_cast<Uint32>(-1) ? static_cast<Uint32>(SDL_USEREVENT) : type;
}

}  // namespace

FramePacer::FramePacer(std::chrono::microseconds shortestFrame)
    : shortestFrame_(shortestFrame),
      wakeEvent_(RegisterWakeEvent()),
      lastFrame_(std::chrono::steady_clock::now()),
      watcher_([this] { WatchPostedWork(); }) {}

FramePacer::~FramePacer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    frameRan_.notify_all();
    // Wakes the watcher from its wait on the queue; the empty work item runs at the next drain.
    MainThread::Post([] {});
    watcher_.join();
}

bool FramePacer::Wakes(const SDL_Event& event) const {
    if (event.type == wakeEvent_) return true;
    switch (event.type) {
        case SDL_QUIT:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
            return true;
        default:
            return false;
    }
}

void FramePacer::Wait(const std::function<void(const SDL_Event&)>& handle) {
    {
        std::lock_guard lock(mutex_);
        ++frames_;
        waiting_ = true;
    }
    frameRan_.notify_all();
    const auto deadline = lastFrame_ + shortestFrame_;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        // SDL counts whole milliseconds; the rest of the frame is rounded up.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(left.count())) == 0) continue;
        handle(event);
        if (Wakes(event)) break;
    }
    lastFrame_ = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    waiting_ = false;
}

void FramePacer::WatchPostedWork() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        const bool posted = MainThread::WaitForWork(std::chrono::steady_clock::now() + kWatchSlice);
        lock.lock();
        if (!posted || stopping_) continue;
        SDL_Event wake{};
        wake.type = wakeEvent_;
        SDL_PushEvent(&wake);
        // The work stays queued until a frame begun after the wake-up drains it; looking again
        // before that frame has run would only push the same wake-up again. A frame under way may
        // have drained before the work came, so it does not count.
        const std::uint64_t drained = frames_ + (waiting_ ? 1 : 2);
        frameRan_.wait(lock, [&] { return stopping_ || frames_ >= drained; });
    }
}

}  // namespace companion
