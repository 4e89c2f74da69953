#pragma once
// ThreadPool: a fixed number of worker threads for blocking or heavy work that must stay off the
// main thread. The composition root owns the one pool of the app and hands it by reference to the
// components that need it; there is no global pool.
//
// Run(fn, token) returns a Task that carries fn's result or exception; a continuation awaiting it
// off the main thread runs on the worker. Post(fn) is fire-and-forget: an exception escaping fn is
// logged as an unhandled error and the worker goes on.
//
// Shutdown: the destructor lets the workers finish everything queued so far (work queued by that
// work included), then joins them. So no Run task is left pending; work that keeps re-posting itself
// keeps the destructor waiting. Never destroy the pool from one of its own workers.
//
// Thread rules: Run, Post, ThreadCount and IsWorkerThread may be called from any thread, workers
// included.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/async/CancellationToken.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"

namespace companion {

class ThreadPool {
public:
    // Throws std::invalid_argument for zero threads.
    explicit ThreadPool(std::size_t threadCount);
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    ~ThreadPool();

    template <typename F>
    void Post(F&& work) {
        Enqueue(Wrap(std::forward<F>(work)));
    }

    // Runs work on a worker and returns its outcome as a task. A token cancelled before a worker
    // picks the work up fails the task with OperationCanceledException without running it; once
    // running, the work observes the token itself if it captured it.
    template <typename F>
    auto Run(F&& work, CancellationToken token = {}) -> Task<std::invoke_result_t<std::decay_t<F>&>> {
        using R = std::invoke_result_t<std::decay_t<F>&>;
        TaskCompletionSource<R> completion;
        auto task = completion.GetTask();
        Enqueue([completion, token = std::move(token), fn = Wrap(std::forward<F>(work))]() mutable {
            try {
                token.ThrowIfCancellationRequested();
                if constexpr (std::is_void_v<R>) {
                    fn();
                    completion.SetResult();
                } else {
                    completion.SetResult(fn());
                }
            } catch (...) {
                completion.TrySetException(std::current_exception());
            }
        });
        return task;
    }

    std::size_t ThreadCount() const noexcept { return workers_.size(); }
    // True when called on one of this pool's workers.
    bool IsWorkerThread() const noexcept;

private:
    using Work = std::function<void()>;

    // std::function needs a copyable callable; a move-only one is held through a shared pointer.
    template <typename F>
    static auto Wrap(F&& work) {
        using Fn = std::decay_t<F>;
        if constexpr (std::is_copy_constructible_v<Fn>) {
            return Fn(std::forward<F>(work));
        } else {
            return [held = std::make_shared<Fn>(std::forward<F>(work))]() -> decltype(auto) { return (*held)(); };
        }
    }

    void Enqueue(Work work);
    void WorkerLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Work> queue_;  // guarded by mutex_
    bool stopping_ = false;   // guarded by mutex_
    std::vector<std::thread> workers_;
};

}  // namespace companion
