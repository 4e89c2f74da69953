/*
 * Checks the producing side of a task: a source hands out its task once and settles it once, with
 * a result or an error. Copies of a source share that one outcome, so it does not matter which
 * copy completes it, even when several threads try. Dropping the last copy unset ends the task
 * with a broken promise instead of leaving its awaiter waiting forever.
 */
#include "platform/async/TaskCompletionSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/BrokenPromiseException.h"
#include "tests/platform/async/AsyncTestSupport.h"

namespace companion {
namespace {

class TaskCompletionSourceTest : public testing::MainThreadFixture {};

// Carries the inner task's outcome through an await, so that a broken promise has to resume a
// waiting coroutine and pass through it.
Task<std::string> Awaits(Task<std::string> inner) { co_return "got " + co_await std::move(inner); }

TEST_F(TaskCompletionSourceTest, TheFirstCompletionWinsAndLaterOnesAreRefused) {
    TaskCompletionSource<std::string> source;
    auto task = source.GetTask();
    EXPECT_FALSE(source.IsCompleted());
    source.SetResult("first");
    EXPECT_TRUE(source.IsCompleted());

    // The Try forms report a refusal by returning false, the plain forms by throwing; neither
    // changes the stored value.
    EXPECT_FALSE(source.TrySetResult("second"));
    EXPECT_FALSE(source.TrySetException(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_THROW(source.SetResult("third"), std::logic_error);
    EXPECT_THROW(source.SetException(std::make_exception_ptr(std::runtime_error("late"))), std::logic_error);
    EXPECT_EQ(task.Result(), "first");

    TaskCompletionSource<void> failing;
    auto failed = failing.GetTask();
    failing.SetException(std::make_exception_ptr(std::runtime_error("refused")));
    EXPECT_FALSE(failing.TrySetResult());
    EXPECT_THROW(failed.Result(), std::runtime_error);
    // The source is already completed, yet the null error is what gets reported.
    // std::invalid_argument derives from std::logic_error, so the plain refusal would not match
    // here.
    EXPECT_THROW(failing.SetException(nullptr), std::invalid_argument);
}

TEST_F(TaskCompletionSourceTest, CopiesShareOneTaskHandedOutOnce) {
    TaskCompletionSource<int> source;
    auto copy = source;
    auto task = source.GetTask();
    EXPECT_THROW((void)copy.GetTask(), std::logic_error);
    copy.SetResult(12);
    EXPECT_TRUE(source.IsCompleted());
    EXPECT_EQ(task.Result(), 12);
}

TEST_F(TaskCompletionSourceTest, RacingCompletersHaveExactlyOneWinner) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 50; ++round) {
        TaskCompletionSource<int> source;
        auto task = source.GetTask();
        std::atomic<int> wins{0};
        std::barrier start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                // Each thread offers its own index, so the result names the winner and must lie
                // between 0 and 7.
                if (source.TrySetResult(t)) wins.fetch_add(1);
            });
        for (auto& thread : threads) thread.join();
        ASSERT_EQ(wins.load(), 1);
        ASSERT_TRUE(task.IsReady());
        EXPECT_GE(task.Result(), 0);
        EXPECT_LT(task.Result(), kThreads);
    }
}

TEST_F(TaskCompletionSourceTest, ASourceDroppedUnsetBreaksItsPromise) {
    Task<std::string> outer;
    {
        TaskCompletionSource<std::string> source;
        std::optional<TaskCompletionSource<std::string>> copy(source);
        // Awaiting on a thread other than the main one makes the coroutine resume inline when the
        // promise breaks. The test can therefore check the outcome right after the block, without
        // a drain.
        std::thread awaiter([&] { outer = Awaits(source.GetTask()); });
        awaiter.join();
        copy.reset();
        EXPECT_FALSE(outer.IsReady());  // one copy still lives
    }
    ASSERT_TRUE(outer.IsReady());
    EXPECT_THROW(outer.Result(), BrokenPromiseException);

    // A completed source lets go without touching the outcome.
    Task<int> done;
    {
        TaskCompletionSource<int> source;
        // The source is destroyed at the end of this block after it was set, so the task must keep
        // its value.
        done = source.GetTask();
        source.SetResult(2);
    }
    EXPECT_EQ(done.Result(), 2);
}

}  // namespace
}  // namespace companion
