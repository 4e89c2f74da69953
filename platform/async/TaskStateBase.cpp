#include "platform/async/TaskStateBase.h"

#include <cassert>

#include "platform/async/MainThread.h"
#include "platform/log/Log.h"

namespace companion {

bool TaskStateBase::Wait(std::chrono::milliseconds timeout) const {
    if (IsReady()) return true;
    std::unique_lock lock(waitMutex_);
    // The waiter count and the completion flag form a Dekker pair (both sequentially consistent):
    // either the completer sees this waiter and notifies under the mutex, or this waiter sees the flag.
    waiters_.fetch_add(1, std::memory_order_seq_cst);
    const bool done = waitDone_.wait_for(lock, timeout,
                                         [this] { return (flags_.load(std::memory_order_seq_cst) & kCompleted) != 0; });
    waiters_.fetch_sub(1, std::memory_order_relaxed);
    return done;
}

std::coroutine_handle<> TaskStateBase::Complete(const std::shared_ptr<TaskStateBase>& state) noexcept {
    const unsigned previous = state->flags_.fetch_or(kCompleted, std::memory_order_seq_cst);
    assert((previous & kCompleted) == 0 && "a task state completes once");

    if (state->waiters_.load(std::memory_order_seq_cst) > 0) {
        { std::lock_guard lock(state->waitMutex_); }
        state->waitDone_.notify_all();
    }

    if ((previous & kReleased) != 0) {
        // Nobody holds the handle any more: an awaiter that was still registered belongs to a frame
        // that is gone, so it must not be resumed.
        state->LogIfUnobserved();
        return nullptr;
    }
    if ((previous & kAwaiting) == 0) return nullptr;

    if (state->resumeOn_ == ResumeOn::MainThread) {
        // The handle lives in the awaiting frame; if that frame is destroyed before the queue drains
        // (a stopped routine), the release flag tells the queued resume to do nothing.
        MainThread::Post([state, continuation = state->continuation_] {
            if ((state->flags_.load(std::memory_order_acquire) & kReleased) == 0) continuation.resume();
        });
        return nullptr;
    }
    return state->continuation_;
}

void TaskStateBase::CompleteAndResume(const std::shared_ptr<TaskStateBase>& state) noexcept {
    if (auto continuation = Complete(state)) continuation.resume();
}

bool TaskStateBase::SetContinuation(std::coroutine_handle<> continuation, ResumeOn where) noexcept {
    assert((flags_.load(std::memory_order_relaxed) & kAwaiting) == 0 && "a task takes one awaiter");
    continuation_ = continuation;
    resumeOn_ = where;
    // After this exchange the completer may resume the awaiter on another thread at once, which may
    // destroy the awaiter and this state's handle: only the returned local may be used afterwards.
    const unsigned previous = flags_.fetch_or(kAwaiting, std::memory_order_acq_rel);
    return (previous & kCompleted) == 0;
}

void TaskStateBase::Release() noexcept {
    const unsigned previous = flags_.fetch_or(kReleased, std::memory_order_acq_rel);
    if ((previous & kCompleted) != 0) LogIfUnobserved();
}

void TaskStateBase::LogIfUnobserved() const noexcept {
    if (!error_ || observed_.load(std::memory_order_relaxed)) return;
    try {
        Log::UnhandledError(error_);
    } catch (...) {
        // Logging is best effort here; a release must never throw.
    }
}

}  // namespace companion
