/*
 * Runs queued work on a fixed set of threads, oldest item first. Enqueue appends under mutex_ and
 * wakes one worker; WorkerLoop takes the front item and runs it unlocked. Once stopping_ is set, a
 * worker leaves only when it finds the queue empty.
 */
#include "platform/async/ThreadPool.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "platform/log/Log.h"

namespace companion {

ThreadPool::ThreadPool(std::size_t threadCount) {
    if (threadCount == 0) throw std::invalid_argument("A thread pool needs at least one thread.");
    workers_.reserve(threadCount);
    try {
        for (std::size_t i = 0; i < threadCount; ++i) workers_.emplace_back([this] { WorkerLoop(); });
    } catch (...) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // The destructor does not run when the constructor throws, and destroying a joinable
        // std::thread terminates the process. If the third of four threads fails to start, the
        // first two are joined here.
        for (auto& worker : workers_) worker.join();
        throw;
    }
}

ThreadPool::~ThreadPool() {
    assert(!IsWorkerThread() && "a pool cannot be destroyed by its own worker");
    {
        // Without the lock, a worker between its check and its sleep could miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

bool ThreadPool::IsWorkerThread() const noexcept {
    const auto self = std::this_thread::get_id();
    return std::any_of(workers_.begin(), workers_.end(), [&](const std::thread& t) { return t.get_id() == self; });
}

void ThreadPool::Enqueue(Work work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void ThreadPool::WorkerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing is left to finish
        Work work = std::move(queue_.front());
        queue_.pop_front();
        // Work may post to this pool, and Enqueue would deadlock on a mutex this thread still
        // held.
        lock.unlock();
        try {
            work();
        } catch (...) {
            Log::UnhandledError(std::current_exception());
        }
        work = nullptr;  // its captures die outside the lock
        lock.lock();
    }
}

}  // namespace companion
