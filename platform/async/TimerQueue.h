#pragma once
// TimerQueue: waits in real (steady-clock) time for code off the main thread, on one timer thread
// that the queue owns. Frame-driven code waits in game time with the engine's routines instead.
//
// Delay(duration, token) returns a task that completes after the duration, or fails with
// OperationCanceledException as soon as the token is cancelled. Delays complete on the timer thread,
// so a continuation awaiting one off the main thread runs there: keep it short, or hand heavy work
// to a ThreadPool, since the other delays wait for it. A delay of zero or less completes at once.
//
// Shutdown: the destructor stops the timer thread, then fails every delay still pending with
// OperationCanceledException on the destroying thread. Never destroy the queue from the timer thread
// (a continuation of one of its delays).
//
// Thread rules: Delay and Pending may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/async/CancellationToken.h"
#include "platform/async/Task.h"

namespace companion {

class TimerQueue {
public:
    using Clock = std::chrono::steady_clock;

    TimerQueue();
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;
    ~TimerQueue();

    Task<void> Delay(Clock::duration duration, CancellationToken token = {});

    // Delays that have neither elapsed nor been cancelled and completed yet.
    std::size_t Pending() const;

private:
    struct Entry;

    void TimerLoop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<Clock::time_point, std::shared_ptr<Entry>> entries_;  // guarded by mutex_
    bool stopping_ = false;                                             // guarded by mutex_
    std::thread thread_;
};

}  // namespace companion
