#include "platform/async/MainThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/log/Log.h"

namespace companion {
namespace {

struct Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::vector<std::function<void()>> work;  // guarded by mutex
};

Queue& TheQueue() {
    // Never destroyed: a process can end from inside a library (Xlib calls exit() when the display
    // goes away) while a thread still waits on the queue, and destroying a condition variable that
    // has a waiter blocks for ever, so the process would hang instead of ending.
    static Queue& queue = *new Queue;
    return queue;
}

// The default id matches no running thread, so IsCurrent is false everywhere until a thread is
// bound.
std::atomic<std::thread::id> mainThreadId{};

}  // namespace

void MainThread::BindCurrentThread() { mainThreadId.store(std::this_thread::get_id(), std::memory_order_release); }

bool MainThread::IsCurrent() { return mainThreadId.load(std::memory_order_acquire) == std::this_thread::get_id(); }

void MainThread::Post(std::function<void()> work) {
    if (!work) return;
    auto& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
        q.work.push_back(std::move(work));
    }
    q.posted.notify_all();
}

std::size_t MainThread::Drain() {
    auto& q = TheQueue();
    // An idle frame finds the queue empty and neither allocates nor moves anything.
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(q.mutex);
        if (q.work.empty()) return 0;
        // Items run from the local batch without the lock, so they may call Post: with three
        // queued and one posting a fourth, this call returns 3.
        batch.swap(q.work);
    }
    std::size_t ran = 0;
    for (auto& item : batch) {
        try {
            item();
        } catch (...) {
            Log::UnhandledError(std::current_exception());
        }
        ++ran;
    }
    return ran;
}

std::size_t MainThread::Pending() {
    auto& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return q.work.size();
}

bool MainThread::WaitForWork(std::chrono::steady_clock::time_point deadline) {
    auto& q = TheQueue();
    std::unique_lock lock(q.mutex);
    // The condition is tested before sleeping too, so work posted earlier is not missed, and a
    // spurious wake-up goes back to waiting.
    return q.posted.wait_until(lock, deadline, [&q] { return !q.work.empty(); });
}

void MainThread::Clear() {
    auto& q = TheQueue();
    // Outlives the lock, so captures destroyed with the dropped work may post again without
    // deadlocking.
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(q.mutex);
        dropped.swap(q.work);
    }
}

}  // namespace companion
