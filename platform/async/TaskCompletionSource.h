#pragma once
// TaskCompletionSource<T>: completes a Task<T> from outside a coroutine, typically from a callback an
// adapter receives on a thread of its library. Copies share one task, so a source can be captured by
// a std::function; GetTask() hands out that task once.
//
// Thread rules: every method may be called from any thread. The first SetResult / SetException /
// TrySet... call wins; racing callers of Try... get false, SetResult and SetException throw
// std::logic_error. An awaiter that continues on the completing thread runs inside the call that
// completed the task, so callers must not hold their own locks while completing.
// When the last copy is destroyed without completing the task, the task fails with
// BrokenPromiseException, so that nothing waits forever on a callback that can no longer come.

#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/async/BrokenPromiseException.h"
#include "platform/async/Task.h"

namespace companion {

template <typename T = void>
class TaskCompletionSource {
public:
    TaskCompletionSource() : core_(std::make_shared<Core>()) {}
    // Copies share the task. There is deliberately no move: a moved-from source would be empty.
    TaskCompletionSource(const TaskCompletionSource&) = default;
    TaskCompletionSource& operator=(const TaskCompletionSource&) = default;

    // The task this source completes; a second call throws std::logic_error.
    Task<T> GetTask() {
        if (core_->taskTaken.exchange(true, std::memory_order_acq_rel))
            throw std::logic_error("TaskCompletionSource::GetTask may be called once.");
        return Task<T>(core_->state);
    }

    template <typename U = T>
    requires(!std::is_void_v<T> && std::constructible_from<T, U&&>) bool TrySetResult(U&& value) {
        if (!core_->state->TryClaim()) return false;
        try {
            core_->state->SetValue(std::forward<U>(value));
        } catch (...) {
            core_->state->SetError(std::current_exception());
        }
        TaskStateBase::CompleteAndResume(core_->state);
        return true;
    }
    bool TrySetResult() requires std::is_void_v<T> {
        if (!core_->state->TryClaim()) return false;
        TaskStateBase::CompleteAndResume(core_->state);
        return true;
    }
    bool TrySetException(std::exception_ptr error) {
        if (!error) throw std::invalid_argument("TaskCompletionSource::SetException needs an exception.");
        if (!core_->state->TryClaim()) return false;
        core_->state->SetError(std::move(error));
        TaskStateBase::CompleteAndResume(core_->state);
        return true;
    }

    template <typename U = T>
    requires(!std::is_void_v<T> && std::constructible_from<T, U&&>) void SetResult(U&& value) {
        if (!TrySetResult(std::forward<U>(value))) ThrowAlreadySet();
    }
    void SetResult() requires std::is_void_v<T> {
        if (!TrySetResult()) ThrowAlreadySet();
    }
    void SetException(std::exception_ptr error) {
        if (!TrySetException(std::move(error))) ThrowAlreadySet();
    }

    // True once the task has been completed (by any copy).
    bool IsCompleted() const noexcept { return core_->state->IsReady(); }

private:
    // Shared by the copies; its end is the end of the last copy.
    struct Core {
        std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
        std::atomic<bool> taskTaken{false};
        ~Core() {
            if (state->TryClaim()) {
                state->SetError(std::make_exception_ptr(BrokenPromiseException()));
                TaskStateBase::CompleteAndResume(state);
            }
        }
    };

    [[noreturn]] static void ThrowAlreadySet() {
        throw std::logic_error("The task of this completion source is already completed.");
    }

    std::shared_ptr<Core> core_;
};

}  // namespace companion
