#include "platform/async/TimerQueue.h"

#include <atomic>
#include <cassert>
#include <exception>
#include <vector>

#include "platform/async/CancellationRegistration.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/async/TaskCompletionSource.h"

namespace companion {

struct TimerQueue::Entry {
    TaskCompletionSource<void> completion;
    std::atomic<bool> cancelled{false};
    // Dropped outside mutex_ only: its destruction waits for a running callback, which takes mutex_.
    CancellationRegistration registration;

    void Finish() {
        if (cancelled.load(std::memory_order_acquire)) {
            completion.TrySetException(std::make_exception_ptr(OperationCanceledException()));
        } else {
            completion.TrySetResult();
        }
    }
};

TimerQueue::TimerQueue() : thread_([this] { TimerLoop(); }) {}

TimerQueue::~TimerQueue() {
    assert(std::this_thread::get_id() != thread_.get_id() && "a timer queue cannot be destroyed by its own thread");
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();

    std::multimap<Clock::time_point, std::shared_ptr<Entry>> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(entries_);
    }
    for (auto& [deadline, entry] : left) {
        entry->registration.Reset();
        entry->cancelled.store(true, std::memory_order_release);
        entry->Finish();
    }
}

Task<void> TimerQueue::Delay(Clock::duration duration, CancellationToken token) {
    if (token.IsCancellationRequested())
        return Task<void>::FromException(std::make_exception_ptr(OperationCanceledException()));
    if (duration <= Clock::duration::zero()) return Task<void>::FromResult();

    auto entry = std::make_shared<Entry>();
    auto task = entry->completion.GetTask();
    const auto deadline = Clock::now() + duration;
    // Registered before the entry is queued, and without mutex_ held: a token cancelled meanwhile runs
    // the callback right here, and the callback takes mutex_.
    entry->registration = CancellationRegistration(token, [this, weak = std::weak_ptr<Entry>(entry)] {
        if (auto cancelled = weak.lock()) cancelled->cancelled.store(true, std::memory_order_release);
        { std::lock_guard lock(mutex_); }
        wake_.notify_all();
    });
    {
        std::lock_guard lock(mutex_);
        entries_.emplace(deadline, std::move(entry));
    }
    wake_.notify_all();
    return task;
}

std::size_t TimerQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void TimerQueue::TimerLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Every wake rescans for cancelled entries; the queue is short, and the scan runs under the
        // same lock a cancel callback takes before it notifies, so no cancellation is missed.
        std::vector<std::shared_ptr<Entry>> finished;
        const auto now = Clock::now();
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->first <= now || it->second->cancelled.load(std::memory_order_acquire)) {
                finished.push_back(std::move(it->second));
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        if (!finished.empty()) {
            lock.unlock();
            for (auto& entry : finished) {
                entry->registration.Reset();
                entry->Finish();
            }
            finished.clear();
            lock.lock();
            continue;
        }
        if (entries_.empty()) {
            wake_.wait(lock);
        } else {
            wake_.wait_until(lock, entries_.begin()->first);
        }
    }
}

}  // namespace companion
