#pragma once
// The shared state of a Task<T>: TaskStateBase plus the result value (none for Task<void>).
// Thread rules as for TaskStateBase: the producer sets the value or the error, then completes; the
// consumer reads them only after it has seen the completion.

#include <optional>
#include <type_traits>
#include <utility>

#include "platform/async/TaskStateBase.h"

namespace companion {

template <typename T>
class TaskState final : public TaskStateBase {
public:
    static_assert(!std::is_reference_v<T>, "a task carries values; wrap a reference in std::reference_wrapper");

    template <typename U>
    void SetValue(U&& value) {
        value_.emplace(std::forward<U>(value));
    }
    const T& Peek() {
        RethrowIfFailed();
        return *value_;
    }
    T Take() {
        RethrowIfFailed();
        return std::move(*value_);
    }

private:
    std::optional<T> value_;
};

template <>
class TaskState<void> final : public TaskStateBase {
public:
    void SetValue() noexcept {}
    void Peek() { RethrowIfFailed(); }
    void Take() { RethrowIfFailed(); }
};

}  // namespace companion
