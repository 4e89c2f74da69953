#pragma once
// Event<Args...>: a multicast event, the way components tell others what happened. Subscribers call
// Subscribe and keep the returned Subscription for as long as they want to be called; dropping it
// removes the handler, even after the event itself is gone. The owner Raises the event with its
// arguments. There is no other way to subscribe: a handler is never kept without a handle.
//
// Raise takes a snapshot of the handler list and then calls each handler in subscription order,
// outside the lock. So a handler may add or remove handlers (itself included) during a raise: the
// raise in progress still calls every handler of its snapshot, and the change shows from the next
// raise on. Raising with no subscribers does nothing. An exception escaping a handler leaves Raise
// at once (the remaining handlers of that raise are not called) and reaches the raiser.
//
// Thread rules: Subscribe, dropping a subscription, Raise, HasSubscribers and Clear are safe from
// any thread, at the same time. Handlers run on the raising thread; a handler dropped on another
// thread may still be running (or about to run, from a snapshot taken just before) when the drop
// returns.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/async/Subscription.h"

namespace companion {

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // The handler is called by every raise until the subscription is dropped.
    // Throws std::invalid_argument for an empty handler.
    Subscription Subscribe(Handler handler) {
        if (!handler) throw std::invalid_argument("Event::Subscribe needs a handler.");
        const auto id = state_->Add(std::move(handler));
        return Subscription([weak = std::weak_ptr<State>(state_), id] {
            if (auto state = weak.lock()) state->Remove(id);
        });
    }

    template <typename... A>
    void Raise(A&&... args) const {
        const auto snapshot = state_->Snapshot();
        // Every handler gets the same arguments, so none of them may be moved from.
        for (const auto& entry : *snapshot) (*entry.handler)(args...);
    }

    bool HasSubscribers() const { return !state_->Snapshot()->empty(); }
    std::size_t SubscriberCount() const { return state_->Snapshot()->size(); }
    void Clear() { state_->Clear(); }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<const Handler> handler;  // shared, so snapshots never copy a handler's captures
    };
    using List = std::vector<Entry>;

    // Shared with the subscriptions (weakly), so one dropped after the event is gone finds nothing.
    struct State {
        std::uint64_t Add(Handler handler) {
            auto shared = std::make_shared<const Handler>(std::move(handler));
            std::shared_ptr<const List> previous;
            std::lock_guard lock(mutex);
            const std::uint64_t id = ++lastId;
            auto next = std::make_shared<List>(*handlers);
            next->push_back({id, std::move(shared)});
            previous = std::exchange(handlers, std::move(next));
            return id;
        }
        void Remove(std::uint64_t id) {
            // Released outside the lock: it may hold the last reference to the removed handler,
            // whose captures could call back into this event when they die.
            std::shared_ptr<const List> previous;
            std::lock_guard lock(mutex);
            auto next = std::make_shared<List>();
            next->reserve(handlers->size());
            bool found = false;
            for (const auto& entry : *handlers) {
                if (entry.id == id) {
                    found = true;
                    continue;
                }
                next->push_back(entry);
            }
            if (found) previous = std::exchange(handlers, std::move(next));
        }
        std::shared_ptr<const List> Snapshot() const {
            std::lock_guard lock(mutex);
            return handlers;
        }
        void Clear() {
            std::shared_ptr<const List> previous;
            std::lock_guard lock(mutex);
            previous = std::exchange(handlers, std::make_shared<const List>());
        }

        mutable std::mutex mutex;
        std::uint64_t lastId = 0;  // guarded by mutex
        // Replaced, never changed in place, so a raise can keep its snapshot without copying it.
        std::shared_ptr<const List> handlers = std::make_shared<const List>();  // guarded by mutex
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace companion
