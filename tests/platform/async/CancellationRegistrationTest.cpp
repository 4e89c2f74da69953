/*
 * Checks what a callback registered on a cancellation token may rely on: it runs once if its
 * registration is alive at the cancel, and it never runs after the registration's destruction has
 * finished. The single-threaded tests cover order, moves, late registration, failures and a
 * callback dropping itself. The threaded ones use signals and a barrier to bring a cancel together
 * with registration or destruction on other threads, without sleeping.
 */
#include "platform/async/CancellationRegistration.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/CancellationTokenSource.h"
#include "platform/log/Log.h"
#include "tests/platform/async/AsyncTestSupport.h"

namespace companion {
namespace {

using testing::Signal;

TEST(CancellationRegistrationTest, ACallbackRunsOnceWhileItsRegistrationLives) {
    CancellationTokenSource source;
    std::vector<std::string> calls;
    CancellationRegistration first(source.Token(), [&] { calls.push_back("first"); });
    std::optional<CancellationRegistration> dropped;
    dropped.emplace(source.Token(), [&] { calls.push_back("dropped"); });
    CancellationRegistration second(source.Token(), [&] { calls.push_back("second"); });
    CancellationRegistration moved(source.Token(), [&] { calls.push_back("moved"); });
    // Moving hands the callback over to the new object, so two objects have held it but it must
    // appear once in the list.
    CancellationRegistration target = std::move(moved);
    dropped.reset();

    source.Cancel();
    source.Cancel();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "moved"}));

    // The token is already cancelled, so the constructor itself runs the callback, before any
    // further Cancel.
    CancellationRegistration late(source.Token(), [&] { calls.push_back("late, at once"); });
    EXPECT_EQ(calls.back(), "late, at once");

    bool never = false;
    CancellationRegistration none(CancellationToken(), [&] { never = true; });
    EXPECT_FALSE(never);
}

// Covers both places where a callback can throw: inside Cancel, and inside the constructor when
// the token is already cancelled. Neither may let the exception out, and each failure gives one
// log line.
TEST(CancellationRegistrationTest, AFailingCallbackIsLoggedAndTheOthersStillRun) {
    LogCapture log;
    CancellationTokenSource source;
    bool after = false;
    CancellationRegistration failing(source.Token(), [] { throw std::runtime_error("callback broke"); });
    CancellationRegistration next(source.Token(), [&] { after = true; });
    EXPECT_NO_THROW(source.Cancel());
    EXPECT_TRUE(after);
    EXPECT_NO_THROW(CancellationRegistration(source.Token(), [] { throw std::runtime_error("at once"); }));
    EXPECT_EQ(log.ConsoleLines(LogLevel::Exception),
              (std::vector<std::string>{"Unhandled error: callback broke", "Unhandled error: at once"}));
}

TEST(CancellationRegistrationTest, ACallbackMayDropItsOwnRegistration) {
    CancellationTokenSource source;
    std::optional<CancellationRegistration> registration;
    int calls = 0;
    // Cancel runs the callback on this thread, so the registration is destroyed by the thread that
    // is inside its callback. Waiting for the callback to end, as destruction on another thread
    // does, would deadlock here.
    registration.emplace(source.Token(), [&] {
        ++calls;
        registration.reset();  // must not wait for itself
    });
    source.Cancel();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(registration.has_value());
}

TEST(CancellationRegistrationTest, DestructionWaitsForACallbackRunningOnAnotherThread) {
    CancellationTokenSource source;
    Signal entered;
    Signal release;
    Signal destroying;
    std::atomic<bool> destroyed{false};
    // Starts as true so that the test also fails if the callback never gets as far as storing what
    // it saw.
    std::atomic<bool> sawDestroyed{true};
    auto registration = std::make_unique<CancellationRegistration>(source.Token(), [&] {
        entered.Notify();
        release.WaitFor();
        // Still inside the callback: its registration must not have finished destruction yet.
        sawDestroyed.store(destroyed.load());
    });

    std::thread canceller([&] { source.Cancel(); });
    ASSERT_TRUE(entered.WaitFor());
    std::thread destroyer([&] {
        // Raised just before the reset, so the callback may be released before the destructor
        // starts to wait. Both timings must pass; only a destructor that returns while the
        // callback is still running can fail the test.
        destroying.Notify();
        registration.reset();
        destroyed.store(true);
    });
    ASSERT_TRUE(destroying.WaitFor());
    release.Notify();
    destroyer.join();
    canceller.join();
    EXPECT_FALSE(sawDestroyed.load());
    EXPECT_TRUE(destroyed.load());
}

TEST(CancellationRegistrationTest, RegistrationsRacingWithCancelEachRunOnce) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    CancellationTokenSource source;
    std::atomic<int> calls{0};
    // The extra place is for the test thread, so that its Cancel starts together with the
    // registering threads.
    std::barrier start(kThreads + 1);
    std::vector<std::vector<CancellationRegistration>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < kPerThread; ++i) {
                // Whether it is registered before or after the cancel, each kept callback must run
                // exactly once, 4 * 200 = 800 in all. Growth of the vector also relocates
                // registrations while the cancel may be running.
                kept[t].emplace_back(source.Token(), [&] { calls.fetch_add(1); });
                // A callback running after its registration is gone would write to a dead local,
                // which the sanitizer builds report.
                int local = 0;
                // Declared after the local, so it is destroyed first; its destructor must wait out
                // a running callback before the local goes away.
                CancellationRegistration brief(source.Token(), [&local] { ++local; });
            }
        });
    start.arrive_and_wait();
    source.Cancel();
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(calls.load(), kThreads * kPerThread);
}

}  // namespace
}  // namespace companion
