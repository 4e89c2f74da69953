/*
 * Checks that delays complete off the main thread, and that cancelling them or destroying the
 * queue ends them with OperationCanceledException. The one-hour delays cannot come due during a
 * test, so when one of them completes, something other than time has ended it.
 */
#include "platform/async/TimerQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/async/CancellationTokenSource.h"
#include "platform/async/OperationCanceledException.h"
#include "tests/platform/async/AsyncTestSupport.h"

namespace companion {
namespace {

using namespace std::chrono_literals;
using testing::kBound;

class TimerQueueTest : public testing::MainThreadFixture {};

Task<std::thread::id> ThreadAfter(Task<void> delay) {
    co_await std::move(delay);
    co_return std::this_thread::get_id();
}

TEST_F(TimerQueueTest, ADelayCompletesOnTheTimerThreadAfterShorterOnes) {
    TimerQueue timers;
    auto longDelay = timers.Delay(1h);
    Task<std::thread::id> resumedOn;
    // The await begins off the main thread, so whether the delay is still running or already over,
    // the id recorded is not that of the test thread.
    std::thread awaiter([&] { resumedOn = ThreadAfter(timers.Delay(1ms)); });
    awaiter.join();
    ASSERT_TRUE(resumedOn.Wait(kBound));
    EXPECT_NE(resumedOn.Result(), std::this_thread::get_id());
    EXPECT_FALSE(longDelay.IsReady());
    // The one left is the one-hour delay; the finished one is no longer counted.
    EXPECT_EQ(timers.Pending(), 1u);
}

TEST_F(TimerQueueTest, CancellingEndsADelayAtOnceWithAnError) {
    TimerQueue timers;
    CancellationTokenSource source;
    auto delay = timers.Delay(1h, source.Token());
    // Cancels from another thread and joins it, so Cancel has returned before the wait begins.
    std::thread([&] { source.Cancel(); }).join();
    ASSERT_TRUE(delay.Wait(kBound));
    EXPECT_THROW(delay.Result(), OperationCanceledException);
    EXPECT_EQ(timers.Pending(), 0u);

    // Already cancelled, or nothing to wait for: decided at once, without the timer thread.
    auto cancelled = timers.Delay(1h, source.Token());
    ASSERT_TRUE(cancelled.IsReady());
    EXPECT_THROW(cancelled.Result(), OperationCanceledException);
    auto zero = timers.Delay(0s);
    ASSERT_TRUE(zero.IsReady());
    EXPECT_NO_THROW(zero.Result());
}

TEST_F(TimerQueueTest, DestructionFailsPendingDelays) {
    // The optional lets the queue be destroyed while the delay and its token source are still
    // alive.
    std::optional<TimerQueue> timers;
    timers.emplace();
    CancellationTokenSource source;
    auto delay = timers->Delay(1h, source.Token());
    timers.reset();
    // Checked without waiting: destroying the queue must itself complete the delay.
    ASSERT_TRUE(delay.IsReady());
    EXPECT_THROW(delay.Result(), OperationCanceledException);
    source.Cancel();  // the registration is gone with the queue
}

}  // namespace
}  // namespace companion
