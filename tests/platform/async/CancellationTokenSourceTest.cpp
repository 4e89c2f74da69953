/*
 * Checks how a cancel travels from a source to its tokens and into running work. A token made
 * without a source can never be cancelled, while copies and later tokens of one source all see its
 * cancel. The last test runs a loop on a pool thread and cancels it from another thread.
 */
#include "platform/async/CancellationTokenSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/async/CancellationToken.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/async/ThreadPool.h"
#include "tests/platform/async/AsyncTestSupport.h"

namespace companion {
namespace {

using testing::kBound;
using testing::Signal;

TEST(CancellationTokenSourceTest, ADefaultTokenIsNeverCancelled) {
    for (const auto& token : {CancellationToken(), CancellationToken::None()}) {
        EXPECT_FALSE(token.CanBeCancelled());
        EXPECT_FALSE(token.IsCancellationRequested());
        EXPECT_NO_THROW(token.ThrowIfCancellationRequested());
    }
}

TEST(CancellationTokenSourceTest, CancelReachesEveryTokenOfTheSourceOnly) {
    CancellationTokenSource source;
    CancellationTokenSource other;
    const auto token = source.Token();
    const auto copy = token;
    EXPECT_TRUE(token.CanBeCancelled());
    EXPECT_FALSE(token.IsCancellationRequested());

    source.Cancel();
    source.Cancel();  // a second cancel changes nothing
    EXPECT_TRUE(source.IsCancellationRequested());
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_TRUE(copy.IsCancellationRequested());
    EXPECT_TRUE(source.Token().IsCancellationRequested());
    EXPECT_THROW(copy.ThrowIfCancellationRequested(), OperationCanceledException);
    EXPECT_FALSE(other.Token().IsCancellationRequested());
}

TEST(CancellationTokenSourceTest, CancellingFromAnotherThreadStopsRunningWork) {
    ThreadPool pool(1);
    CancellationTokenSource source;
    std::atomic<long> iterations{0};
    Signal started;
    // The token is used twice: the loop polls its own copy to stop itself, and the pool gets one
    // along with the work. The exception thrown by the poll ends up in the task.
    auto work = pool.Run(
        [token = source.Token(), &iterations, &started] {
            for (;;) {
                token.ThrowIfCancellationRequested();
                // fetch_add returns the old value, so the signal is raised once, on the 101st
                // pass. By then the loop is surely running, and the cancel cannot hit work that
                // has yet to start.
                if (iterations.fetch_add(1) == 100) started.Notify();
            }
        },
        source.Token());
    ASSERT_TRUE(started.WaitFor());

    std::thread canceller([&] { source.Cancel(); });
    canceller.join();
    ASSERT_TRUE(work.Wait(kBound));
    EXPECT_THROW(work.Result(), OperationCanceledException);

    // The loop has ended: nothing counts any more, and the worker is free for the next work.
    const long stoppedAt = iterations.load();
    // The pool has a single worker, so this work can finish only if the cancelled loop has left
    // that thread.
    EXPECT_EQ(pool.Run([] { return 5; }).Wait(kBound), true);
    EXPECT_EQ(iterations.load(), stoppedAt);
}

}  // namespace
}  // namespace companion
