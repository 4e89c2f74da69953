#pragma once
// The promise of a Task coroutine. The coroutine starts eagerly, on the caller's thread, and runs
// until its first real suspension. It stores its result or escaped error in the task's shared state;
// at the end the frame destroys itself and then publishes the outcome, so the coroutine's locals are
// gone before any continuation runs, and a continuation to run on this thread is entered by
// symmetric transfer (no stack growth along a chain of awaits).

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

#include "platform/async/TaskState.h"

namespace companion {

template <typename T>
class Task;

template <typename T>
class TaskPromiseBase {
public:
    std::suspend_never initial_suspend() const noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> frame) noexcept {
            // Nothing of the frame (this awaiter included) may be touched after destroy().
            std::shared_ptr<TaskStateBase> state = frame.promise().TakeState();
            frame.destroy();
            auto next = TaskStateBase::Complete(state);
            return next ? next : std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() const noexcept { return {}; }

    void unhandled_exception() noexcept { state_->SetError(std::current_exception()); }

    std::shared_ptr<TaskState<T>> TakeState() noexcept { return std::move(state_); }

protected:
    std::shared_ptr<TaskState<T>> state_ = std::make_shared<TaskState<T>>();
};

template <typename T>
class TaskPromise final : public TaskPromiseBase<T> {
public:
    Task<T> get_return_object() { return Task<T>(this->state_); }

    // The default lets `co_return {...};` build a T in place of deducing from a braced list.
    template <typename U = T>
    void return_value(U&& value) {
        this->state_->SetValue(std::forward<U>(value));
    }
};

template <>
class TaskPromise<void> final : public TaskPromiseBase<void> {
public:
    Task<void> get_return_object();
    void return_void() noexcept {}
};

}  // namespace companion
