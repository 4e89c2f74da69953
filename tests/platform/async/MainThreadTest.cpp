/*
 * Checks the main thread's work queue. Any thread may post; the items run in post order when the
 * main thread drains, and a drain runs only what was queued when it began. The fixture binds the
 * test thread as the main thread and empties the queue around each test, so the counts here start
 * from zero.
 */
#include "platform/async/MainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/Log.h"
#include "tests/platform/async/AsyncTestSupport.h"

namespace companion {
namespace {

class MainThreadTest : public testing::MainThreadFixture {};

TEST_F(MainThreadTest, OnlyTheBoundThreadIsTheMainThread) {
    EXPECT_TRUE(MainThread::IsCurrent());
    // Starts as true so that the false checked below must have come from the other thread.
    bool otherIsMain = true;
    std::thread([&] { otherIsMain = MainThread::IsCurrent(); }).join();
    EXPECT_FALSE(otherIsMain);
}

TEST_F(MainThreadTest, WorkPostedFromAnyThreadRunsOnTheMainThreadInPostOrder) {
    std::vector<std::string> ran;
    std::vector<bool> onMain;
    auto record = [&](std::string name) {
        return [&, name] {
            ran.push_back(name);
            onMain.push_back(MainThread::IsCurrent());
        };
    };
    // Posted before the worker starts, and the worker is joined before the drain, so the expected
    // order is fixed.
    MainThread::Post(record("main"));
    std::thread([&] {
        MainThread::Post(record("worker 1"));
        MainThread::Post(record("worker 2"));
        MainThread::Post(nullptr);  // ignored
    }).join();
    EXPECT_TRUE(ran.empty());
    // Four posts were made, but the null one takes no place in the queue.
    EXPECT_EQ(MainThread::Pending(), 3u);
    EXPECT_EQ(MainThread::Drain(), 3u);
    EXPECT_EQ(ran, (std::vector<std::string>{"main", "worker 1", "worker 2"}));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(MainThread::Drain(), 0u);
}

// An item that posts itself again would keep a drain that runs until the queue is empty from ever
// returning. One copy is still queued at the end; the fixture's Clear drops it without running it,
// as it refers to locals that are gone by then.
TEST_F(MainThreadTest, WorkPostedWhileDrainingWaitsForTheNextDrain) {
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        MainThread::Post(again);
    };
    MainThread::Post(again);
    EXPECT_EQ(MainThread::Drain(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(MainThread::Pending(), 1u);
    EXPECT_EQ(MainThread::Drain(), 1u);
    EXPECT_EQ(runs, 2);
}

TEST_F(MainThreadTest, AFailingItemIsLoggedAndTheDrainGoesOn) {
    LogCapture log;
    bool after = false;
    MainThread::Post([] { throw std::runtime_error("item failed"); });
    MainThread::Post([&] { after = true; });
    // The failed item counts as run, so the drain reports both.
    EXPECT_EQ(MainThread::Drain(), 2u);
    EXPECT_TRUE(after);
    EXPECT_EQ(log.ConsoleLines(LogLevel::Exception), std::vector<std::string>{"Unhandled error: item failed"});
}

TEST_F(MainThreadTest, ClearDropsQueuedWork) {
    bool ran = false;
    MainThread::Post([&] { ran = true; });
    MainThread::Clear();
    EXPECT_EQ(MainThread::Pending(), 0u);
    EXPECT_EQ(MainThread::Drain(), 0u);
    EXPECT_FALSE(ran);
}

TEST_F(MainThreadTest, PostedWorkWakesALoopWaitingForTheNextFrame) {
    // Far away: only the post can end the wait within the test's bound.
    const auto nextFrame = std::chrono::steady_clock::now() + std::chrono::hours(1);
    std::atomic<bool> woke{false};
    // The post may come before or during the wait, and both must return true: the wait looks for
    // queued work as well as for a wake-up.
    std::thread waiter([&] { woke = MainThread::WaitForWork(nextFrame); });
    MainThread::Post([] {});
    waiter.join();
    EXPECT_TRUE(woke);
    // Work already waiting ends the wait at once; so does a deadline that has passed.
    EXPECT_TRUE(MainThread::WaitForWork(nextFrame));
    // Waiting only reports work and does not take it, so the single posted item is still there
    // after two waits.
    EXPECT_EQ(MainThread::Drain(), 1u);
    EXPECT_FALSE(MainThread::WaitForWork(std::chrono::steady_clock::now()));
    EXPECT_EQ(MainThread::Drain(), 0u);
}

}  // namespace
}  // namespace companion
