/*
 * Checks tasks and the coroutines that return and await them. Most tests hold a task pending with
 * a completion source, start a coroutine on it, complete the source and look at where and when the
 * coroutine continued. An await on the main thread continues through the main-thread queue, any
 * other await inline on the completing thread, and an await of a finished task without suspending.
 * Further tests cover errors that nobody reads, dropped handles and coroutines destroyed while
 * they wait.
 */
#include "platform/async/Task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <coroutine>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/MainThread.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/log/Log.h"
#include "tests/platform/async/AsyncTestSupport.h"

namespace companion {
namespace {

using namespace std::chrono_literals;
using testing::kBound;

// Makes the test thread the main thread, so a coroutine started in a test body resumes through the
// queue and needs a drain. Tests that want inline resumption start it on a thread of their own.
class TaskTest : public testing::MainThreadFixture {};

// Where and whether a coroutine continued after its await. Written by the resuming thread before
// the coroutine's own task completes, read by the test after it has seen that completion.
struct Trace {
    // A counter and not a flag, so that a second resume shows up as 2.
    std::atomic<int> resumes{0};
    std::thread::id thread;
};

Task<int> AwaitAndRecord(Task<int> inner, Trace* trace) {
    const int value = co_await std::move(inner);
    trace->thread = std::this_thread::get_id();
    trace->resumes.fetch_add(1);
    co_return value;
}

Task<int> AwaitAnywhereAndRecord(Task<int> inner, Trace* trace) {
    // The only difference from the helper above: this await gives up the return to the main
    // thread.
    const int value = co_await std::move(inner).ResumeAnywhere();
    trace->thread = std::this_thread::get_id();
    trace->resumes.fetch_add(1);
    co_return value;
}

// The message is taken by value because a coroutine keeps its parameters in its frame; a reference
// could dangle once the gate suspends it.
Task<int> ThrowsAfter(Task<void> gate, std::string message) {
    co_await std::move(gate);
    throw std::runtime_error(message);
}

Task<int> Doubles(Task<int> inner) { co_return 2 * co_await std::move(inner); }

Task<std::string> Describes(Task<int> inner) {
    try {
        // The await rethrows the inner task's error at this point, inside the try block, so it can
        // be caught like any local exception.
        co_return "value " + std::to_string(co_await std::move(inner));
    } catch (const std::runtime_error& error) {
        co_return std::string("caught ") + error.what();
    }
}

// A braced list has no type of its own, so this checks that the coroutine can build its vector
// result straight from one.
Task<std::vector<int>> Braced() { co_return {1, 2, 3}; }

Task<std::unique_ptr<int>> Box(int value) { co_return std::make_unique<int>(value); }

Task<int> Unbox(Task<std::unique_ptr<int>> box) {
    // The result cannot be copied, so this works only if awaiting a moved task moves the value
    // out.
    auto held = co_await std::move(box);
    co_return *held;
}

Task<void> SetsAfter(Task<void> gate, std::atomic<bool>* done) {
    co_await std::move(gate);
    done->store(true);
}

// The error comes after the flag is set, so a test can tell that the body ran to its end even
// though nobody holds the task.
Task<void> SetsThenThrows(Task<void> gate, std::atomic<bool>* done) {
    co_await std::move(gate);
    done->store(true);
    throw std::runtime_error("late failure");
}

template <typename T>
void DrainUntilReady(const Task<T>& task) {
    // One drain runs only what was queued at its start, and each await in a chain queues its own
    // resume, so a chain needs several drains. The limit of 10 makes a task that never completes
    // fail the test instead of hanging it.
    for (int i = 0; i < 10 && !task.IsReady(); ++i) MainThread::Drain();
}

TEST_F(TaskTest, CompletedTasksGiveTheirResultOrRethrow) {
    EXPECT_EQ(Task<int>::FromResult(5).Result(), 5);
    EXPECT_NO_THROW(Task<void>::FromResult().Result());
    EXPECT_EQ(Braced().Result(), (std::vector<int>{1, 2, 3}));

    auto failed = Task<int>::FromException(std::make_exception_ptr(std::out_of_range("range")));
    ASSERT_TRUE(failed.IsReady());
    EXPECT_THROW(failed.Result(), std::out_of_range);
    EXPECT_THROW(failed.Get(), std::out_of_range);

    // An eager coroutine that fails before suspending reports through its task, not to the caller.
    Task<int> early;
    EXPECT_NO_THROW(early = ThrowsAfter(Task<void>::FromResult(), "early"));
    ASSERT_TRUE(early.IsReady());
    EXPECT_THROW(early.Result(), std::runtime_error);
}

TEST_F(TaskTest, MoveOnlyResultsMoveOutOfRvaluesAndAreLentByLvalues) {
    auto box = Box(4);
    EXPECT_EQ(*box.Result(), 4);  // lvalue: a reference, the task keeps the value
    EXPECT_EQ(*box.Result(), 4);
    // An rvalue task gives its value away, so the pointer now belongs to the test and no longer to
    // the task.
    auto taken = std::move(box).Result();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 4);
    EXPECT_EQ(Unbox(Box(9)).Result(), 9);
}

TEST_F(TaskTest, MisuseIsReportedInsteadOfUndefined) {
    Task<int> empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_FALSE(empty.IsReady());
    EXPECT_THROW(empty.Result(), std::logic_error);

    TaskCompletionSource<int> source;
    auto pending = source.GetTask();
    EXPECT_THROW(pending.Result(), std::logic_error);  // never blocks

    // Awaiting an empty task fails inside the coroutine, so the error is found in the returned
    // task and not thrown at this call.
    auto awaitsEmpty = Doubles(Task<int>());
    ASSERT_TRUE(awaitsEmpty.IsReady());
    EXPECT_THROW(awaitsEmpty.Result(), std::logic_error);
    EXPECT_THROW((void)Task<int>::FromException(nullptr), std::invalid_argument);
    // Settles the source before it goes out of scope; dropped unset, it would break its promise.
    source.SetResult(1);
}

TEST_F(TaskTest, ErrorsTravelThroughAwaitsAcrossThreads) {
    TaskCompletionSource<void> gate;
    // Three coroutines wait on each other here, all started on the main thread. Completing the
    // gate queues only the innermost; its error then passes outward one level per drain, so the
    // chain is ready after three.
    auto chain = Describes(Doubles(ThrowsAfter(gate.GetTask(), "network down")));
    EXPECT_FALSE(chain.IsReady());
    std::thread producer([&] { gate.SetResult(); });
    producer.join();
    DrainUntilReady(chain);
    ASSERT_TRUE(chain.IsReady());
    EXPECT_EQ(chain.Result(), "caught network down");

    auto uncaught = Doubles(ThrowsAfter(Task<void>::FromResult(), "bad body"));
    // Uses a plain try block because the message matters too: the same error must come through the
    // await, not just one of the same type.
    try {
        uncaught.Result();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "bad body");
    }
    EXPECT_EQ(Describes(Task<int>::FromResult(3)).Result(), "value 3");
}

TEST_F(TaskTest, AwaitOnTheMainThreadResumesOnlyInTheNextDrain) {
    // Completed from another thread, or from the main thread itself: either way the awaiter waits for
    // the queue, so it never runs inside the completer's call stack.
    const std::vector<std::pair<const char*, std::function<void(TaskCompletionSource<int>&)>>> completers = {
        {"worker", [](TaskCompletionSource<int>& s) { std::thread([&] { s.SetResult(41); }).join(); }},
        {"main", [](TaskCompletionSource<int>& s) { s.SetResult(41); }},
    };
    for (const auto& [name, complete] : completers) {
        SCOPED_TRACE(name);
        TaskCompletionSource<int> source;
        Trace trace;
        auto outer = AwaitAndRecord(source.GetTask(), &trace);
        complete(source);
        // So far the completion has only put one resume into the queue; the coroutine has not run
        // any further.
        EXPECT_EQ(trace.resumes.load(), 0);
        EXPECT_FALSE(outer.IsReady());
        EXPECT_EQ(MainThread::Pending(), 1u);

        EXPECT_EQ(MainThread::Drain(), 1u);
        ASSERT_TRUE(outer.IsReady());
        EXPECT_EQ(trace.resumes.load(), 1);
        EXPECT_EQ(trace.thread, std::this_thread::get_id());
        EXPECT_EQ(outer.Result(), 41);
    }
}

TEST_F(TaskTest, AwaitOnTheMainThreadOfACompletedTaskContinuesAtOnce) {
    Trace trace;
    auto outer = AwaitAndRecord(Task<int>::FromResult(8), &trace);
    EXPECT_TRUE(outer.IsReady());
    // The awaited task was finished, so the coroutine never suspended and nothing was queued.
    EXPECT_EQ(MainThread::Pending(), 0u);
    EXPECT_EQ(outer.Result(), 8);
}

TEST_F(TaskTest, AwaitOffTheMainThreadResumesInlineOnTheCompletingThread) {
    TaskCompletionSource<int> source;
    Trace trace;
    Task<int> outer;
    // This thread has ended before the source is completed, so the coroutine cannot continue where
    // it began. The join also makes the assignment to outer visible to the test thread.
    std::thread awaiter([&] { outer = AwaitAndRecord(source.GetTask(), &trace); });
    awaiter.join();
    EXPECT_FALSE(outer.IsReady());

    std::thread::id completer;
    std::thread producer([&] {
        completer = std::this_thread::get_id();
        source.SetResult(7);
        // Resumed inside SetResult: the awaiter is done before the completer's call returns.
        EXPECT_TRUE(outer.IsReady());
    });
    producer.join();
    EXPECT_EQ(trace.thread, completer);
    EXPECT_EQ(MainThread::Pending(), 0u);
    EXPECT_EQ(outer.Result(), 7);
}

TEST_F(TaskTest, ResumeAnywhereOnTheMainThreadContinuesOnTheCompletingThread) {
    TaskCompletionSource<int> source;
    Trace trace;
    // Starts on the main thread, where a plain await would wait for a drain. The test never
    // drains, so the task can become ready only by continuing on the producer.
    auto outer = AwaitAnywhereAndRecord(source.GetTask(), &trace);
    std::thread::id completer;
    std::thread producer([&] {
        completer = std::this_thread::get_id();
        source.SetResult(3);
    });
    producer.join();
    EXPECT_EQ(MainThread::Pending(), 0u);
    ASSERT_TRUE(outer.IsReady());
    EXPECT_EQ(trace.thread, completer);
    EXPECT_NE(trace.thread, std::this_thread::get_id());
}

TEST_F(TaskTest, CompletionRacingWithAwaitResumesExactlyOnce) {
    constexpr int kRounds = 2000;
    // All containers get their full size before the threads start, so elements never move and the
    // two threads meet only in the source and task of the current round.
    std::vector<TaskCompletionSource<int>> sources(kRounds);
    std::vector<Task<int>> inner;
    for (auto& source : sources) inner.push_back(source.GetTask());
    std::vector<Task<int>> outer(kRounds);
    std::vector<Trace> traces(kRounds);

    // Both threads meet here in every round, so that the await and the completion start as close
    // together as possible and both orders get their chance over 2000 rounds.
    std::barrier start(2);
    std::thread awaiter([&] {
        for (int i = 0; i < kRounds; ++i) {
            start.arrive_and_wait();
            // Runs off the main thread, so the coroutine continues on this thread or on the
            // producer, depending on who comes second. Either way the round needs no drain.
            outer[i] = AwaitAndRecord(std::move(inner[i]), &traces[i]);
        }
    });
    std::thread producer([&] {
        for (int i = 0; i < kRounds; ++i) {
            start.arrive_and_wait();
            sources[i].SetResult(i);
        }
    });
    awaiter.join();
    producer.join();
    for (int i = 0; i < kRounds; ++i) {
        ASSERT_TRUE(outer[i].IsReady()) << i;
        // 0 would mean that both sides left the resume to the other, 2 that both of them did it.
        EXPECT_EQ(traces[i].resumes.load(), 1) << i;
        EXPECT_EQ(outer[i].Result(), i);
    }
}

TEST_F(TaskTest, WaitIsBoundedAndWakesWhenAnotherThreadCompletes) {
    TaskCompletionSource<void> source;
    auto task = source.GetTask();
    // A zero bound only asks whether the task is ready. Nothing can complete it yet, so both short
    // waits must run out.
    EXPECT_FALSE(task.Wait(0ms));
    EXPECT_FALSE(task.Wait(1ms));
    std::thread producer([&] { source.SetResult(); });
    EXPECT_TRUE(task.Wait(kBound));
    producer.join();
    EXPECT_TRUE(task.Wait(0ms));
    // An empty task can never become ready; waiting on it returns false and does not throw.
    EXPECT_FALSE(Task<void>().Wait(0ms));
}

TEST_F(TaskTest, AnErrorNobodyReadsIsLoggedOnceTheWorkAndTheHandleAreGone) {
    const auto boom = [] { return std::make_exception_ptr(std::runtime_error("boom")); };
    struct Case {
        const char* name;
        // Gets the source, the handle and the log, so that each case can settle the task and give
        // up the handle in its own order and check the log in between.
        std::function<void(TaskCompletionSource<int>&, Task<int>&, LogCapture&)> steps;
        std::vector<std::string> logged;
    };
    // The order of failing and dropping the handle must not matter: the error is logged once both
    // have happened, unless it was read before. The cases without a log line are the error that
    // was read and the task that succeeded.
    const std::vector<Case> cases = {
        {"forgotten, then failed",
         [&](auto& source, auto& task, auto& log) {
             task.Forget();
             EXPECT_FALSE(task.IsValid());
             EXPECT_TRUE(log.ConsoleLines().empty());
             source.SetException(boom());
         },
         {"Unhandled error: boom"}},
        {"handle destroyed, then failed",
         [&](auto& source, auto& task, auto&) {
             { Task<int> dropped = std::move(task); }
             source.SetException(boom());
         },
         {"Unhandled error: boom"}},
        {"failed, then forgotten",
         [&](auto& source, auto& task, auto& log) {
             source.SetException(boom());
             // The handle still exists, so someone could still read the error; logging it now
             // would be too early.
             EXPECT_TRUE(log.ConsoleLines().empty());
             task.Forget();
         },
         {"Unhandled error: boom"}},
        {"handle replaced by another task",
         [&](auto& source, auto& task, auto&) {
             source.SetException(boom());
             // Assigning over the handle gives up the failed task just as destroying the handle
             // does.
             task = Task<int>::FromResult(1);
         },
         {"Unhandled error: boom"}},
        {"failed, error read, then forgotten",
         [&](auto& source, auto& task, auto&) {
             source.SetException(boom());
             // Reading the error counts as handling it, so forgetting the task afterwards logs
             // nothing.
             EXPECT_THROW(task.Result(), std::runtime_error);
             task.Forget();
         },
         {}},
        {"succeeded, then forgotten",
         [&](auto& source, auto& task, auto&) {
             source.SetResult(1);
             task.Forget();
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the lines of one case out of the next.
        LogCapture log;
        TaskCompletionSource<int> source;
        auto task = source.GetTask();
        c.steps(source, task, log);
        // Drops whatever handle the case left behind, so that every case ends without one. An
        // error logged a second time here would make the comparison below fail.
        task = Task<int>();
        EXPECT_EQ(log.ConsoleLines(LogLevel::Exception), c.logged);
    }
}

TEST_F(TaskTest, ForgottenWorkRunsToItsEnd) {
    LogCapture log;
    TaskCompletionSource<void> gateA;
    TaskCompletionSource<void> gateB;
    std::atomic<bool> doneA{false};
    std::atomic<bool> doneB{false};
    // Giving up the handle must not destroy the waiting coroutine. This one is forgotten
    // explicitly, the next by letting its task go out of scope.
    SetsAfter(gateA.GetTask(), &doneA).Forget();
    { auto dropped = SetsThenThrows(gateB.GetTask(), &doneB); }

    std::thread producer([&] {
        gateA.SetResult();
        gateB.SetResult();
    });
    producer.join();
    // Both coroutines began on the main thread, so the producer's two completions only queued
    // them; this drain runs both.
    EXPECT_EQ(MainThread::Drain(), 2u);
    EXPECT_TRUE(doneA.load());
    EXPECT_TRUE(doneB.load());
    EXPECT_EQ(log.ConsoleLines(LogLevel::Exception), std::vector<std::string>{"Unhandled error: late failure"});
}

// A bare coroutine the test destroys at will, as the engine does with a stopped routine.
struct StoppableCoroutine {
    struct promise_type {
        StoppableCoroutine get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        // Runs the body at once, up to its first await, so the coroutine is already waiting when
        // the test gets the handle.
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Keeps the frame after the body has ended, so the handle stays valid and destroying it is
        // left to its holder.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

StoppableCoroutine AwaitInStoppable(Task<int> task, std::atomic<bool>* resumed) {
    // The task is a parameter and so lives in the coroutine's frame; destroying the frame while it
    // waits here destroys the task as well.
    co_await task;
    resumed->store(true);
}

TEST_F(TaskTest, AStoppedAwaiterIsNeverResumed) {
    // A stop can come before the completion, or between the completion and the queued resume. The
    // second gap exists only on the main thread, since elsewhere the completion resumes the
    // coroutine inline.
    enum class Order { StoppedThenCompleted, ResumeQueuedThenStopped };
    struct Case {
        const char* name;
        bool awaitOnMainThread;
        Order order;
    };
    const Case cases[] = {
        {"main thread, stopped, then completed", true, Order::StoppedThenCompleted},
        {"main thread, resume queued, then stopped", true, Order::ResumeQueuedThenStopped},
        {"other thread, stopped, then completed", false, Order::StoppedThenCompleted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TaskCompletionSource<int> source;
        std::atomic<bool> resumed{false};
        const auto startAndMaybeStop = [&] {
            auto coroutine = AwaitInStoppable(source.GetTask(), &resumed);
            // On the main thread this only queues the resume, so the coroutine is still suspended
            // when it is destroyed below and the queue holds an entry for a frame that no longer
            // exists.
            if (c.order == Order::ResumeQueuedThenStopped) source.SetResult(1);
            coroutine.handle.destroy();
        };
        if (c.awaitOnMainThread) {
            startAndMaybeStop();
        } else {
            std::thread(startAndMaybeStop).join();
        }
        // For a coroutine that waited on another thread, a resume would happen inside this call,
        // which must find that nobody is waiting any more.
        if (c.order == Order::StoppedThenCompleted) source.SetResult(1);
        // Gives a leftover queue entry its chance to run; without the drain the main-thread cases
        // would pass without testing anything.
        MainThread::Drain();
        EXPECT_FALSE(resumed.load());
    }
}

}  // namespace
}  // namespace companion
