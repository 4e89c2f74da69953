#pragma once
// The part of a task's shared state that does not depend on its result type: the completion flag, the
// one continuation, the error, the blocking wait and the rule for errors nobody looks at.
//
// A state is shared (std::shared_ptr) by the producer (a coroutine frame, a completion source, a pool
// work item) and the consumer (the Task handle). Every method may be called from any thread; the
// completion races safely with an await, a release or a wait on other threads. The value or error is
// written by the producer before Complete() and read by the consumer only after it has seen the
// completion, so the flag's release/acquire pair publishes it.
//
// Errors that nobody observes are not lost: once the state is both completed and released by its
// handle, an error that was never read is logged as an unhandled error by whichever thread got there
// second.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>

namespace companion {

class TaskStateBase {
public:
    // Where an awaiting coroutine is resumed when the task completes after it suspended.
    enum class ResumeOn : std::uint8_t { CompletingThread, MainThread };

    TaskStateBase() = default;
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;

    bool IsReady() const noexcept { return (flags_.load(std::memory_order_acquire) & kCompleted) != 0; }

    // Blocks until the task completes or the time-out passes; true when it completed.
    bool Wait(std::chrono::milliseconds timeout) const;

    // The producer's side. Exactly one producer completes a state; completion sources use TryClaim()
    // to pick that one among racing callers.
    bool TryClaim() noexcept { return !claimed_.exchange(true, std::memory_order_acq_rel); }
    void SetError(std::exception_ptr error) noexcept { error_ = std::move(error); }
    // Publishes the outcome. Returns the continuation the caller must resume on its own thread (null
    // when there is none, or when it was handed to the main-thread queue).
    static std::coroutine_handle<> Complete(const std::shared_ptr<TaskStateBase>& state) noexcept;
    // Complete() for callers outside a coroutine: resumes the continuation inline.
    static void CompleteAndResume(const std::shared_ptr<TaskStateBase>& state) noexcept;

    // The awaiter's side. Returns false when the task completed meanwhile: the caller then continues
    // without suspending. A state takes one awaiter.
    bool SetContinuation(std::coroutine_handle<> continuation, ResumeOn where) noexcept;

    // The handle's side: the consumer lets go (Forget, destruction, move-assignment).
    void Release() noexcept;

    // Reading the outcome marks the error as seen, so it is no longer logged as unhandled.
    void RethrowIfFailed() {
        observed_.store(true, std::memory_order_relaxed);
        if (error_) std::rethrow_exception(error_);
    }

protected:
    ~TaskStateBase() = default;

private:
    static constexpr unsigned kCompleted = 1;
    static constexpr unsigned kAwaiting = 2;
    static constexpr unsigned kReleased = 4;

    void LogIfUnobserved() const noexcept;

    std::atomic<unsigned> flags_{0};
    std::atomic<bool> claimed_{false};
    std::atomic<bool> observed_{false};
    // Written before the flag that publishes them (kAwaiting, kCompleted), read after seeing it.
    std::coroutine_handle<> continuation_;
    ResumeOn resumeOn_ = ResumeOn::CompletingThread;
    std::exception_ptr error_;

    // Only blocking waiters use these; a completion takes the mutex only when someone waits.
    mutable std::atomic<int> waiters_{0};
    mutable std::mutex waitMutex_;
    mutable std::condition_variable waitDone_;
};

}  // namespace companion
