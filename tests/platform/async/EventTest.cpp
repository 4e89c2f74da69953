/*
 * Checks the event type: whom a raise calls, in what order, and how long a subscription lasts. A
 * raise works on a snapshot of the handlers, so changes made by a handler show from the next raise
 * on, and an exception from a handler goes to the raiser. The remaining tests cover subscribing
 * and dropping while other threads raise, and subscriptions that are moved or outlive their event.
 */
#include "platform/async/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace companion {
namespace {

TEST(EventTest, RaiseCallsEverySubscriberInOrderWithTheArguments) {
    Event<const std::string&, int> event;
    std::vector<std::string> calls;
    EXPECT_FALSE(event.HasSubscribers());
    event.Raise("nobody listens", 0);

    Subscription first =
        event.Subscribe([&](const std::string& text, int n) { calls.push_back("a " + text + std::to_string(n)); });
    Subscription second =
        event.Subscribe([&](const std::string& text, int n) { calls.push_back("b " + text + std::to_string(n)); });
    EXPECT_TRUE(event.HasSubscribers());
    EXPECT_EQ(event.SubscriberCount(), 2u);
    event.Raise(std::string("x"), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a x1", "b x1"}));

    first.Reset();
    // Resetting twice is allowed, and the second call must not remove someone else's handler: the
    // next raise still reaches the second subscriber, making three calls in all.
    first.Reset();
    event.Raise("y", 2);
    EXPECT_EQ(calls.back(), "b y2");
    EXPECT_EQ(calls.size(), 3u);

    event.Clear();
    EXPECT_FALSE(event.HasSubscribers());
    second.Reset();  // already cleared: nothing to remove
    EXPECT_THROW((void)event.Subscribe(nullptr), std::invalid_argument);
}

// Both subscriptions hold copies of the same lambda, so removal has to go by the subscription and
// not by comparing handlers. After the first is dropped, one raise gives one call.
TEST(EventTest, DroppingOneOfTwoEqualHandlersKeepsTheOther) {
    Event<> one;
    Event<> two;
    int calls = 0;
    const auto count = [&] { ++calls; };
    Subscription a = one.Subscribe(count);
    Subscription b = one.Subscribe(count);
    Subscription c = two.Subscribe(count);
    a.Reset();
    one.Raise();
    EXPECT_EQ(calls, 1);
    two.Raise();
    EXPECT_EQ(calls, 2);
}

TEST(EventTest, HandlersChangingTheListDuringARaiseAffectOnlyLaterRaises) {
    Event<> event;
    std::vector<std::string> calls;
    // Declared before the handlers because these capture them by reference and reset or assign
    // them during the raise.
    Subscription self;
    Subscription victim;
    Subscription added;
    self = event.Subscribe([&] {
        calls.push_back("self");
        self.Reset();
    });
    Subscription remover = event.Subscribe([&] {
        calls.push_back("remover");
        victim.Reset();
        added = event.Subscribe([&] { calls.push_back("added"); });
    });
    victim = event.Subscribe([&] { calls.push_back("victim"); });

    event.Raise();
    // The raise in progress runs its whole snapshot: the dropped handlers still run once.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "remover", "victim"}));
    calls.clear();
    event.Raise();
    // The remover ran again and assigned a new subscription to `added`, which dropped the earlier
    // one. That one was in this raise's snapshot and still runs; its replacement waits for a later
    // raise, so the name appears once.
    EXPECT_EQ(calls, (std::vector<std::string>{"remover", "added"}));
}

// Unlike a cancellation callback, a failing handler is not logged and skipped: the exception
// leaves Raise, and the handlers after it are not called.
TEST(EventTest, AFailingHandlerStopsTheRaiseAndReachesTheRaiser) {
    Event<> event;
    bool later = false;
    Subscription failing = event.Subscribe([] { throw std::runtime_error("handler failed"); });
    Subscription next = event.Subscribe([&] { later = true; });
    EXPECT_THROW(event.Raise(), std::runtime_error);
    EXPECT_FALSE(later);
}

TEST(EventTest, SubscribeDropAndRaiseFromManyThreads) {
    Event<int> event;
    std::atomic<long> permanentSum{0};
    std::atomic<long> transientCalls{0};
    Subscription permanent = event.Subscribe([&](int n) { permanentSum.fetch_add(n); });

    constexpr int kRaisers = 3;
    constexpr int kChurners = 3;
    constexpr int kRounds = 500;
    std::barrier start(kRaisers + kChurners);
    std::vector<std::thread> threads;
    for (int r = 0; r < kRaisers; ++r)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i) event.Raise(1);
        });
    for (int c = 0; c < kChurners; ++c)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i) {
                // Lives for one round only, so the handler list changes constantly under the
                // raising threads.
                Subscription transient = event.Subscribe([&](int) { transientCalls.fetch_add(1); });
                EXPECT_TRUE(transient.IsActive());
            }
        });
    for (auto& thread : threads) thread.join();

    // Three raisers with 500 rounds each and an argument of 1 must add up to exactly 1500.
    EXPECT_EQ(permanentSum.load(), kRaisers * kRounds);  // no raise lost or doubled the permanent one
    EXPECT_EQ(event.SubscriberCount(), 1u);
    const long transientBefore = transientCalls.load();
    // All transient subscriptions are gone by now, so one more raise must leave their counter as
    // it was.
    event.Raise(1);
    EXPECT_EQ(transientCalls.load(), transientBefore);
}

// The expected list traces the lifetimes: the first raise reaches both handlers (1 and 10), the
// second and third only the first handler, the third through the moved subscription. The fourth
// comes after the reset and leaves no value.
TEST(EventTest, ASubscriptionCallsUntilDroppedAndIsSafeAfterTheEventIsGone) {
    auto event = std::make_unique<Event<int>>();
    std::vector<int> seen;
    Subscription first = event->Subscribe([&](int v) { seen.push_back(v); });
    {
        Subscription second = event->Subscribe([&](int v) { seen.push_back(10 * v); });
        event->Raise(1);
    }
    event->Raise(2);
    Subscription moved = std::move(first);
    EXPECT_FALSE(first.IsActive());
    event->Raise(3);
    moved.Reset();
    event->Raise(4);
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 2, 3}));
    EXPECT_FALSE(event->HasSubscribers());

    Subscription outlives = event->Subscribe([](int) {});
    // Destroys the event before its subscription, the reverse of the usual order.
    event.reset();
    outlives.Reset();  // the event is gone: nothing to remove, nothing fails
    EXPECT_FALSE(outlives.IsActive());
}

}  // namespace
}  // namespace companion
