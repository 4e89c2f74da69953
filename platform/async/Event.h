#pragma once
// Event<Args...>: a multicast event, the way components tell others what happened. Subscribers call
// Subscribe and keep the returned Subscription for as long as they want to be called; dropping it
// removes the handler, even after the event itself is gone. The owner Raises the event with its
// arguments. (Add/Remove with a bare handle remain for code not yet moved onto subscriptions.)
//
// Raise takes a snapshot of the handler list and then calls each handler in subscription order,
// outside the lock. So a handler may add or remove handlers (itself included) during a raise: the
// raise in progress still calls every handler of its snapshot, and the change shows from the next
// raise on. Raising with no subscribers does nothing. An exception escaping a handler leaves Raise
// at once (the remaining handlers of that raise are not called) and reaches the raiser.
//
// Thread rules: Subscribe, dropping a subscription, Add, Remove, Raise, HasSubscribers and Clear are
// safe from any thread, at the same time. Handlers run on the raising thread; a handler removed on another thread may still be running
// (or about to run, from a snapshot taken just before) when Remove returns.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/async/EventHandle.h"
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
    Subscription Subscribe(Handler handler) {
        const auto handle = Add(std::move(handler));
        return Subscription([weak = std::weak_ptr<State>(state_), handle] {
            if (auto state = weak.lock()) state->Remove(handle);
        });
    }

    EventHandle Add(Handler handler) {
        if (!handler) throw std::invalid_argument("Event::Add needs a handler.");
        return state_->Add(std::move(handler));
    }

    // False when the handle names no current subscription of this event.
    bool Remove(EventHandle handle) { return state_->Remove(handle); }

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
        EventHandle handle;
        std::shared_ptr<const Handler> handler;  // shared, so snapshots never copy a handler's captures
    };
    using List = std::vector<Entry>;

    // Shared with the subscriptions (weakly), so one dropped after the event is gone finds nothing.
    struct State {
        EventHandle Add(Handler handler) {
            const auto handle = EventHandle::Next();
            auto shared = std::make_shared<const Handler>(std::move(handler));
            std::shared_ptr<const List> previous;
            std::lock_guard lock(mutex);
            auto next = std::make_shared<List>(*handlers);
            next->push_back({handle, std::move(shared)});
            previous = std::exchange(handlers, std::move(next));
            return handle;
        }
        bool Remove(EventHandle handle) {
            // Released outside the lock: it may hold the last reference to the removed handler,
            // whose captures could call back into this event when they die.
            std::shared_ptr<const List> previous;
            std::lock_guard lock(mutex);
            auto next = std::make_shared<List>();
            next->reserve(handlers->size());
            bool found = false;
            for (const auto& entry : *handlers) {
                if (entry.handle == handle && !found) {
                    found = true;
                    continue;
                }
                next->push_back(entry);
            }
            if (!found) return false;
            previous = std::exchange(handlers, std::move(next));
            return true;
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
        // Replaced, never changed in place, so a raise can keep its snapshot without copying it.
        std::shared_ptr<const List> handlers = std::make_shared<const List>();  // guarded by mutex
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace companion
