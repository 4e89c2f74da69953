/*
 * Checks the worker pool through the tasks it hands back, which carry results, errors and
 * cancellation to the waiting test thread. Where order matters, a Signal holds the single worker
 * inside a work item, so that later items are queued, cancelled or awaited before it is released.
 * Work items share the test's locals by reference, so a test waits for its tasks, or lets the
 * pool's destructor finish the queue, before it reads what they wrote.
 */
#include "platform/async/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/CancellationTokenSource.h"
#include "platform/log/Log.h"
#include "tests/platform/async/AsyncTestSupport.h"

namespace companion {
namespace {

using testing::kBound;
using testing::Signal;

class ThreadPoolTest : public testing::MainThreadFixture {};

// The pointers are kept in the coroutine's frame, so what they point to must live until the task
// has completed, not just until this call returns.
Task<std::string> AwaitGatedWork(ThreadPool* pool, Signal* release, std::thread::id* resumedOn) {
    auto text = co_await pool->Run([release] {
        release->WaitFor();
        return std::string("done");
    });
    *resumedOn = std::this_thread::get_id();
    co_return text;
}

TEST_F(ThreadPoolTest, RunCarriesTheResultOrTheErrorOfWorkOnAWorker) {
    ThreadPool pool(2);
    EXPECT_EQ(pool.ThreadCount(), 2u);
    EXPECT_FALSE(pool.IsWorkerThread());

    // Gives 42 only on a worker of this pool and -1 elsewhere, so one value checks both the result
    // and the thread.
    auto value = pool.Run([&] { return pool.IsWorkerThread() ? 42 : -1; });
    auto failure = pool.Run([]() -> int { throw std::runtime_error("worker failed"); });
    // The unique_ptr capture makes this lambda move-only, so Run must accept work that cannot be
    // copied.
    auto moveOnly = pool.Run([held = std::make_unique<int>(5)] { return *held; });
    ASSERT_TRUE(value.Wait(kBound));
    ASSERT_TRUE(failure.Wait(kBound));
    ASSERT_TRUE(moveOnly.Wait(kBound));
    EXPECT_EQ(value.Result(), 42);
    EXPECT_THROW(failure.Result(), std::runtime_error);
    EXPECT_EQ(moveOnly.Result(), 5);
    EXPECT_THROW(ThreadPool(0), std::invalid_argument);
}

TEST_F(ThreadPoolTest, AnAwaitOnAWorkerResumesOnTheWorkerThatCompleted) {
    ThreadPool pool(1);
    std::thread::id worker;
    // With a single worker, this id is the one that the later resumption must report.
    ASSERT_TRUE(pool.Run([&] { worker = std::this_thread::get_id(); }).Wait(kBound));
    std::thread::id resumedOn;
    Signal release;
    Task<std::string> task;
    // The starting thread is joined before the work is released, so the coroutine cannot resume
    // there.
    std::thread starter([&] { task = AwaitGatedWork(&pool, &release, &resumedOn); });
    starter.join();
    EXPECT_FALSE(task.IsReady());
    release.Notify();
    ASSERT_TRUE(task.Wait(kBound));
    EXPECT_EQ(task.Result(), "done");
    EXPECT_EQ(resumedOn, worker);
    // An empty main-thread queue shows that the resumption did not go by way of it.
    EXPECT_EQ(MainThread::Pending(), 0u);
}

TEST_F(ThreadPoolTest, WorkersRunConcurrently) {
    constexpr int kThreads = 4;
    ThreadPool pool(kThreads);
    Signal arrived;
    std::vector<Task<std::thread::id>> tasks;
    // Each work item waits until all have started: that only ends if all workers run at once.
    for (int i = 0; i < kThreads; ++i)
        tasks.push_back(pool.Run([&] {
            // Each item counts itself before it waits, so the fourth arrival lets all four go;
            // with three workers the count would stop at 3.
            arrived.Notify();
            EXPECT_TRUE(arrived.WaitFor(kThreads));
            return std::this_thread::get_id();
        }));
    std::set<std::thread::id> threads;
    for (auto& task : tasks) {
        ASSERT_TRUE(task.Wait(kBound));
        threads.insert(task.Result());
    }
    EXPECT_EQ(threads.size(), static_cast<std::size_t>(kThreads));
}

TEST_F(ThreadPoolTest, PostedErrorsAreLoggedAndTheWorkerGoesOn) {
    LogCapture log;
    ThreadPool pool(1);
    pool.Post([] { throw std::runtime_error("posted work failed"); });
    // Queued behind the throwing item on the same worker, so its completion shows that the worker
    // survived.
    auto after = pool.Run([] { return 1; });
    ASSERT_TRUE(after.Wait(kBound));
    EXPECT_EQ(after.Result(), 1);
    EXPECT_EQ(log.ConsoleLines(LogLevel::Exception), std::vector<std::string>{"Unhandled error: posted work failed"});
}

TEST_F(ThreadPoolTest, WorkCancelledBeforeItStartsNeverRuns) {
    ThreadPool pool(1);
    CancellationTokenSource source;
    Signal release;
    // Occupies the only worker, so the next item is still queued when Cancel is called; releasing
    // before cancelling would let it run.
    auto blocker = pool.Run([&] { release.WaitFor(); });
    std::atomic<bool> ran{false};
    auto cancelled = pool.Run([&] { ran = true; }, source.Token());
    source.Cancel();
    release.Notify();
    ASSERT_TRUE(cancelled.Wait(kBound));
    EXPECT_THROW(cancelled.Result(), OperationCanceledException);
    EXPECT_FALSE(ran.load());
    // The blocker uses release by reference, so it must finish before that local goes out of
    // scope.
    ASSERT_TRUE(blocker.Wait(kBound));
}

TEST_F(ThreadPoolTest, DestructionFinishesQueuedWorkFirst) {
    // These locals are declared outside the pool's block because items still use them while the
    // pool is being destroyed.
    std::atomic<int> done{0};
    std::vector<Task<int>> tasks;
    Signal release;
    {
        ThreadPool pool(1);
        pool.Post([&] { release.WaitFor(); });
        for (int i = 0; i < 50; ++i) {
            // The index is captured by value, since the loop has moved on by the time the item
            // runs.
            tasks.push_back(pool.Run([&, i] {
                done.fetch_add(1);
                return i;
            }));
        }
        // Work that queues more work while the pool shuts down is finished too.
        pool.Post([&] { pool.Post([&] { done.fetch_add(1); }); });
        release.Notify();
    }
    // 50 from the tasks and 1 from the nested post.
    EXPECT_EQ(done.load(), 51);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(tasks[i].IsReady());
        EXPECT_EQ(tasks[i].Result(), i);
    }
}

}  // namespace
}  // namespace companion
