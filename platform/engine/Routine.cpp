/*
 * Turns a co_await into a Wait record on the coroutine's promise and passes control between nested
 * routines. BeginWait stamps the record with the current frame and wake time, the scheduler polls
 * it, and await_resume clears it. Parent and child promises point at each other, so control goes
 * down to a nested routine and back up without passing through the scheduler.
 */
#include "platform/engine/Routine.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/engine/RoutineScheduler.h"
#include "platform/engine/Time.h"

namespace companion {

namespace {

std::chrono::nanoseconds ToDuration(double seconds) {
    if (std::isnan(seconds)) throw std::invalid_argument("a routine cannot wait NaN seconds");
    if (seconds <= 0.0) return std::chrono::nanoseconds(0);
    // Beyond this a wait never ends within the life of the app; clamp instead of overflowing.
    constexpr double kLongest = 9.0e9;
    // Half the int64 range, about 4.6e18 ns, leaves room for BeginWait to add the elapsed time
    // without overflow.
    if (seconds >= kLongest) return std::chrono::nanoseconds(std::numeric_limits<std::int64_t>::max() / 2);
    return std::chrono::nanoseconds(std::llround(seconds * 1e9));
}

}  // namespace

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle self) noexcept {
    // Returning the parent's handle resumes it directly; the no-op handle makes the scheduler's
    // resume() call return.
    if (Handle parent = self.promise().parent) return parent;
    return std::noop_coroutine();
}

Routine::WaitAwaiter Routine::promise_type::await_transform(NextFrame) {
    return WaitAwaiter(Wait::Kind::NextFrame, {}, {});
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSeconds wait) {
    return WaitAwaiter(Wait::Kind::ScaledTime, ToDuration(wait.seconds), {});
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSecondsRealtime wait) {
    return WaitAwaiter(Wait::Kind::RealTime, ToDuration(wait.seconds), {});
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitUntil wait) {
    if (!wait.predicate) throw std::invalid_argument("WaitUntil needs a predicate");
    return WaitAwaiter(Wait::Kind::Condition, {}, std::move(wait.predicate));
}

Routine::ChildAwaiter Routine::promise_type::await_transform(Routine child) { return ChildAwaiter(std::move(child)); }

void Routine::promise_type::BeginWait(Wait::Kind kind, std::chrono::nanoseconds duration,
                                      std::function<bool()> condition) {
    wait = Wait{};
    wait.kind = kind;
    wait.condition = std::move(condition);
    if (scheduler != nullptr) {
        const Time& time = scheduler->GetTime();
        // IsDue needs a later frame than this one, so a zero-second wait begun in frame 10 is due
        // in frame 11.
        wait.beganInFrame = time.FrameCount();
        if (kind == Wait::Kind::ScaledTime) wait.until = time.ScaledElapsed() + duration;
        if (kind == Wait::Kind::RealTime) wait.until = time.UnscaledElapsed() + duration;
    }
}

void Routine::WaitAwaiter::await_resume() {
    Wait& wait = self_.promise().wait;
    // Taken out before the reset below, which would wipe it.
    std::exception_ptr error = std::exchange(wait.error, nullptr);
    wait = Wait{};
    if (error) std::rethrow_exception(error);
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
    parent_ = parent;
    promise_type& child = child_.handle_.promise();
    // Set before the child runs, because its first co_await reads the scheduler's clock in
    // BeginWait.
    child.scheduler = parent.promise().scheduler;
    child.parent = parent;
    parent.promise().child = child_.handle_;
    return child_.handle_;
}

void Routine::ChildAwaiter::await_resume() {
    if (child_.Empty()) throw std::logic_error("awaited an empty Routine");
    // Unlinked before any rethrow; otherwise Leaf would still find the finished child and resume
    // it instead of the parent.
    parent_.promise().child = {};
    if (std::exception_ptr error = child_.handle_.promise().error) std::rethrow_exception(error);
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

}  // namespace companion
