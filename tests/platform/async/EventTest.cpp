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

    const auto first = event.Add([&](const std::string& text, int n) { calls.push_back("a " + text + std::to_string(n)); });
    event.Add([&](const std::string& text, int n) { calls.push_back("b " + text + std::to_string(n)); });
    EXPECT_TRUE(event.HasSubscribers());
    EXPECT_EQ(event.SubscriberCount(), 2u);
    event.Raise(std::string("x"), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a x1", "b x1"}));

    EXPECT_TRUE(event.Remove(first));
    EXPECT_FALSE(event.Remove(first));
    EXPECT_FALSE(event.Remove(EventHandle()));
    event.Raise("y", 2);
    EXPECT_EQ(calls.back(), "b y2");
    EXPECT_EQ(calls.size(), 3u);

    event.Clear();
    EXPECT_FALSE(event.HasSubscribers());
    EXPECT_THROW(event.Add(nullptr), std::invalid_argument);
}

TEST(EventTest, AHandleOfAnotherEventRemovesNothing) {
    Event<> one;
    Event<> two;
    int calls = 0;
    const auto handle = one.Add([&] { ++calls; });
    two.Add([&] { ++calls; });
    EXPECT_FALSE(two.Remove(handle));
    two.Raise();
    EXPECT_EQ(calls, 1);
}

TEST(EventTest, HandlersChangingTheListDuringARaiseAffectOnlyLaterRaises) {
    Event<> event;
    std::vector<std::string> calls;
    EventHandle self;
    EventHandle victim;
    self = event.Add([&] {
        calls.push_back("self");
        event.Remove(self);
    });
    event.Add([&] {
        calls.push_back("remover");
        event.Remove(victim);
        event.Add([&] { calls.push_back("added"); });
    });
    victim = event.Add([&] { calls.push_back("victim"); });

    event.Raise();
    // The raise in progress runs its whole snapshot: the removed handlers still run once.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "remover", "victim"}));
    calls.clear();
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"remover", "added"}));
}

TEST(EventTest, AFailingHandlerStopsTheRaiseAndReachesTheRaiser) {
    Event<> event;
    bool later = false;
    event.Add([] { throw std::runtime_error("handler failed"); });
    event.Add([&] { later = true; });
    EXPECT_THROW(event.Raise(), std::runtime_error);
    EXPECT_FALSE(later);
}

TEST(EventTest, AddRemoveAndRaiseFromManyThreads) {
    Event<int> event;
    std::atomic<long> permanentSum{0};
    std::atomic<long> transientCalls{0};
    event.Add([&](int n) { permanentSum.fetch_add(n); });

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
                const auto handle = event.Add([&](int) { transientCalls.fetch_add(1); });
                EXPECT_TRUE(event.Remove(handle));
            }
        });
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(permanentSum.load(), kRaisers * kRounds);  // no raise lost or doubled the permanent one
    EXPECT_EQ(event.SubscriberCount(), 1u);
    const long transientBefore = transientCalls.load();
    event.Raise(1);
    EXPECT_EQ(transientCalls.load(), transientBefore);
}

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
    event.reset();
    outlives.Reset();  // the event is gone: nothing to remove, nothing fails
    EXPECT_FALSE(outlives.IsActive());
}

}  // namespace
}  // namespace companion
