#pragma once
// A frame-driven coroutine that belongs to a component. Write it as a member function returning
// Routine and start it with Component::StartRoutine(MyRoutine(...)): it runs at once up to its first
// co_await, then continues in the routine step of later frames, on the main thread:
//
//     Routine Pulse() {
//         co_await WaitForSeconds{0.3};          // scaled game time
//         co_await WaitForSecondsRealtime{1.0};  // unscaled time
//         co_await NextFrame{};
//         co_await WaitUntil{[this] { return ready_; }};
//         int value = co_await SomeTask();       // polls task.IsReady() once per frame
//         co_await Other();                      // a nested Routine, run to its end
//     }
//
// Every wait resumes in a later frame than the one it began in, at the first frame that satisfies
// it. An awaited task is polled, never continued on the thread that completed it, so the routine
// gets the task's value (or its exception) on the main thread in the first frame after completion.
// A nested Routine starts at once; its exception comes out of the parent's co_await.
// An exception that escapes the outermost routine is logged as an unhandled error and ends only
// that routine. Stopping a routine (StopRoutine, disabling or deactivating or destroying its
// component) destroys its frame, nested routines included; it never resumes again. A routine that
// stops itself runs on to its next co_await and ends there.
//
// Lambdas: a coroutine lambda's captures die with the lambda object, so capture nothing in a lambda
// routine; take parameters by value instead, or use a member function.
//
// Anything else cannot be awaited in a Routine (it would resume off the frame); that is a compile
// error. Main thread only.

#include <chrono>
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/engine/NextFrame.h"
#include "platform/engine/WaitForSeconds.h"
#include "platform/engine/WaitForSecondsRealtime.h"
#include "platform/engine/WaitUntil.h"

namespace companion {

class RoutineScheduler;

// A task a routine can await: it reports completion through IsReady() (safe from any thread) and
// hands over its value or error through Result() once ready.
template <class T>
concept PollableTask = requires(T& task) {
    { task.IsReady() } -> std::convertible_to<bool>;
    task.Result();
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // What the innermost routine of a chain waits for, with the frame and time it may wake at.
    struct Wait {
        enum class Kind { None, NextFrame, ScaledTime, RealTime, Condition };
        Kind kind = Kind::None;
        std::int64_t beganInFrame = 0;
        std::chrono::nanoseconds until{0};
        std::function<bool()> condition;
        std::exception_ptr error;
    };

    class WaitAwaiter;
    class ChildAwaiter;
    template <class T, bool Moved>
    class TaskAwaiter;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        // A nested routine hands control straight back to its parent; the outermost one returns to
        // whoever resumed it.
        std::coroutine_handle<> await_suspend(Handle self) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        Handle parent;
        Handle child;
        Wait wait;
        std::exception_ptr error;

        Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        WaitAwaiter await_transform(NextFrame wait);
        WaitAwaiter await_transform(WaitForSeconds wait);
        WaitAwaiter await_transform(WaitForSecondsRealtime wait);
        WaitAwaiter await_transform(WaitUntil wait);
        ChildAwaiter await_transform(Routine child);
        template <class T>
        requires PollableTask<std::remove_cvref_t<T>> TaskAwaiter < std::remove_reference_t<T>,
        !std::is_lvalue_reference_v < T >> await_transform(T&& task);
        template <class T>
        void await_transform(T&&) {
            static_assert(sizeof(T) == 0,
                          "a Routine awaits only NextFrame, WaitForSeconds, WaitForSecondsRealtime, "
                          "WaitUntil, a Routine or a task with IsReady() and Result()");
        }

        // Records what this coroutine now waits for, counted from the current frame.
        void BeginWait(Wait::Kind kind, std::chrono::nanoseconds duration, std::function<bool()> condition);
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Empty() const { return !handle_; }

private:
    friend class RoutineScheduler;
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle Release() { return std::exchange(handle_, {}); }

    Handle handle_;
};

class Routine::WaitAwaiter {
public:
    WaitAwaiter(Wait::Kind kind, std::chrono::nanoseconds duration, std::function<bool()> condition)
        : kind_(kind), duration_(duration), condition_(std::move(condition)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle self) {
        self_ = self;
        self.promise().BeginWait(kind_, duration_, std::move(condition_));
    }
    void await_resume();

private:
    Wait::Kind kind_;
    std::chrono::nanoseconds duration_;
    std::function<bool()> condition_;
    Handle self_;
};

class Routine::ChildAwaiter {
public:
    explicit ChildAwaiter(Routine child) : child_(std::move(child)) {}
    bool await_ready() const noexcept { return child_.Empty(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();

private:
    Routine child_;
    Handle parent_;
};

// Awaiting a named task yields what Result() gives for an lvalue (a reference into the task);
// awaiting a temporary yields the result moved out.
template <class T, bool Moved>
class Routine::TaskAwaiter {
public:
    explicit TaskAwaiter(T& task) : task_(task) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle self) {
        self_ = self;
        T* task = &task_;
        self.promise().BeginWait(Wait::Kind::Condition, {}, [task] { return static_cast<bool>(task->IsReady()); });
    }
    decltype(auto) await_resume() {
        ClearWait();
        if constexpr (Moved) {
            return std::move(task_).Result();
        } else {
            return task_.Result();
        }
    }

private:
    void ClearWait() {
        if (!self_) return;
        Wait& wait = self_.promise().wait;
        std::exception_ptr error = std::exchange(wait.error, nullptr);
        wait = Wait{};
        if (error) std::rethrow_exception(error);
    }

    T& task_;
    Handle self_;
};

template <class T>
requires PollableTask<std::remove_cvref_t<T>> Routine::TaskAwaiter < std::remove_reference_t<T>,
!std::is_lvalue_reference_v < T >> Routine::promise_type::await_transform(T&& task) {
    // The task lives in this coroutine's frame (a named task or a temporary of the co_await
    // expression) for as long as the await lasts, so a reference is enough.
    return TaskAwaiter<std::remove_reference_t<T>, !std::is_lvalue_reference_v<T>>(task);
}

}  // namespace companion
