#pragma once
// Task<T>: the result of asynchronous work, and the return type of a coroutine that does it. The
// coroutine is eager: it starts on the caller's thread and runs until its first real suspension.
// Its error is an exception: it travels through `co_await`, Result() and Get().
//
// Where `co_await task` continues (see TaskAwaiter.h for the details):
// - awaited on the main thread: on the main thread, in the next MainThread::Drain() after the task
//   completes; a task that is already complete continues at once, without a trip through the queue;
// - awaited on any other thread: inline on the thread that completes the task;
// - `co_await task.ResumeAnywhere()`: inline on the completing thread, also from the main thread.
// A task takes one awaiter. Awaiting an lvalue task yields a const reference to the result (valid
// while the task lives); awaiting an rvalue yields the result moved out.
//
// Lifetime. The work does not belong to the handle: destroying a Task (or moving another into it)
// detaches the work exactly as Forget() does; the work goes on and frees itself when it ends. An
// error that nobody read (through co_await, Result or Get) is logged as "Unhandled error: ..." once
// both the work has ended and the handle is gone, whichever comes last. A coroutine whose awaited
// task is destroyed while it waits is not resumed (this is how a stopped routine lets go), and a
// resume queued for the main thread is dropped with the queue by MainThread::Clear().
//
// Thread rules. A Task handle is a value: one thread uses it at a time. IsReady() and Wait() only
// read the shared state and may be called from any thread while the work completes on another.
// Never Wait() on the main thread for work that needs the main-thread queue to finish.

#include <chrono>
#include <concepts>
#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/async/TaskAwaiter.h"
#include "platform/async/TaskPromise.h"
#include "platform/async/TaskState.h"

namespace companion {

template <typename T>
class TaskCompletionSource;

template <typename T = void>
class [[nodiscard]] Task {
    using ConstRef = std::conditional_t<std::is_void_v<T>, void, std::add_lvalue_reference_t<const T>>;

public:
    using promise_type = TaskPromise<T>;
    using ValueType = T;

    // An empty task: IsValid() is false, reading or awaiting it throws std::logic_error.
    Task() noexcept = default;
    Task(Task&& other) noexcept : state_(std::move(other.state_)) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Forget();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Forget(); }

    template <typename U = T>
    requires(!std::is_void_v<T> && std::constructible_from<T, U&&>) static Task FromResult(U&& value) {
        auto state = std::make_shared<TaskState<T>>();
        state->SetValue(std::forward<U>(value));
        TaskStateBase::Complete(state);
        return Task(std::move(state));
    }
    static Task FromResult() requires std::is_void_v<T> {
        auto state = std::make_shared<TaskState<T>>();
        TaskStateBase::Complete(state);
        return Task(std::move(state));
    }
    static Task FromException(std::exception_ptr error) {
        if (!error) throw std::invalid_argument("Task::FromException needs an exception.");
        auto state = std::make_shared<TaskState<T>>();
        state->SetError(std::move(error));
        TaskStateBase::Complete(state);
        return Task(std::move(state));
    }

    bool IsValid() const noexcept { return state_ != nullptr; }
    // True once the work has ended, with a result or an error. Safe from any thread; the engine's
    // routines poll it once per frame.
    bool IsReady() const noexcept { return state_ != nullptr && state_->IsReady(); }
    // Blocks the calling thread until the task is ready or the time-out passes; true when ready.
    bool Wait(std::chrono::milliseconds timeout) const { return state_ != nullptr && state_->Wait(timeout); }

    // The result of a completed task; rethrows its error. Throws std::logic_error for an empty task
    // or one that has not completed (this never blocks).
    ConstRef Result() const& { return CompletedState()->Peek(); }
    T Result() && { return CompletedState()->Take(); }
    ConstRef Get() const& { return CompletedState()->Peek(); }
    T Get() && { return CompletedState()->Take(); }

    // Detaches the work: it goes on, and an error escaping it is logged as an unhandled error.
    // The handle is empty afterwards.
    void Forget() noexcept {
        if (state_) {
            state_->Release();
            state_.reset();
        }
    }

    // An awaitable that always continues inline on the thread that completes the task.
    auto ResumeAnywhere() & noexcept {
        return TaskAwaiter<T, AwaitedValue::Reference, AwaitResumption::CompletingThread>(state_.get());
    }
    auto ResumeAnywhere() && noexcept {
        return TaskAwaiter<T, AwaitedValue::Moved, AwaitResumption::CompletingThread>(state_.get());
    }
    auto operator co_await() & noexcept {
        return TaskAwaiter<T, AwaitedValue::Reference, AwaitResumption::ByCaller>(state_.get());
    }
    auto operator co_await() && noexcept {
        return TaskAwaiter<T, AwaitedValue::Moved, AwaitResumption::ByCaller>(state_.get());
    }

private:
    friend class TaskPromise<T>;
    friend class TaskCompletionSource<T>;

    explicit Task(std::shared_ptr<TaskState<T>> state) noexcept : state_(std::move(state)) {}

    TaskState<T>* CompletedState() const {
        if (!state_) throw std::logic_error("The task is empty.");
        if (!state_->IsReady()) throw std::logic_error("The task has not completed yet.");
        return state_.get();
    }

    std::shared_ptr<TaskState<T>> state_;
};

inline Task<void> TaskPromise<void>::get_return_object() { return Task<void>(state_); }

}  // namespace companion
