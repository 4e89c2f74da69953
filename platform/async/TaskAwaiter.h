#pragma once
// The awaiter behind `co_await task` and `co_await task.ResumeAnywhere()`.
//
// Where the awaiting coroutine continues:
// - the task is already complete: at once, on the awaiting thread, without suspending (also on the
//   main thread: a detour through the queue would only cost a frame);
// - otherwise, awaited on the main thread: on the main thread, from the main-thread queue, in the
//   drain after the task completes;
// - otherwise (another thread, or ResumeAnywhere): inline on the thread that completes the task.
// An awaiter is used once, by the awaiting coroutine's thread.

#include <coroutine>
#include <stdexcept>

#include "platform/async/MainThread.h"
#include "platform/async/TaskState.h"

namespace companion {

enum class AwaitedValue { Reference, Moved };
enum class AwaitResumption { ByCaller, CompletingThread };

template <typename T, AwaitedValue Value, AwaitResumption Resumption>
class TaskAwaiter {
public:
    explicit TaskAwaiter(TaskState<T>* state) noexcept : state_(state) {}

    // An empty task is not waited for; await_resume reports it.
    bool await_ready() const noexcept { return state_ == nullptr || state_->IsReady(); }

    bool await_suspend(std::coroutine_handle<> awaiting) noexcept {
        const auto where = Resumption == AwaitResumption::ByCaller && MainThread::IsCurrent()
                               ? TaskStateBase::ResumeOn::MainThread
                               : TaskStateBase::ResumeOn::CompletingThread;
        return state_->SetContinuation(awaiting, where);
    }

    decltype(auto) await_resume() {
        if (state_ == nullptr) throw std::logic_error("Awaited an empty task.");
        if constexpr (Value == AwaitedValue::Moved) {
            return state_->Take();
        } else {
            return state_->Peek();
        }
    }

private:
    TaskState<T>* state_;
};

}  // namespace companion
