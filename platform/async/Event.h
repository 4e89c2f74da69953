#pragma once
// Event<Args...>: a multicast event, the way components tell others what happened. Subscribers Add
// a handler and keep the handle to Remove it; the owner Raises the event with its arguments.
//
// Raise takes a snapshot of the handler list and then calls each handler in subscription order,
// outside the lock. So a handler may add or remove handlers (itself included) during a raise: the
// raise in progress still calls every handler of its snapshot, and the change shows from the next
// raise on. Raising with no subscribers does nothing. An exception escaping a handler leaves Raise
// at once (the remaining handlers of that raise are not called) and reaches the raiser.
//
// Thread rules: Add, Remove, Raise, HasSubscribers and Clear are safe from any thread, at the same
// time. Handlers run on the raising thread; a handler removed on another thread may still be running
// (or about to run, from a snapshot taken just before) when Remove returns.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/async/EventHandle.h"

namespace companion {

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    EventHandle Add(Handler handler) {
        if (!handler) throw std::invalid_argument("Event::Add needs a handler.");
        const auto handle = EventHandle::Next();
        auto shared = std::make_shared<const Handler>(std::move(handler));
        std::shared_ptr<const List> previous;
        std::lock_guard lock(mutex_);
        auto next = std::make_shared<List>(*handlers_);
        next->push_back({handle, std::move(shared)});
        previous = std::exchange(handlers_, std::move(next));
        return handle;
    }

    // False when the handle names no current subscription of this event.
    bool Remove(EventHandle handle) {
        // Released outside the lock: it may hold the last reference to the removed handler, whose
        // captures could call back into this event when they die.
        std::shared_ptr<const List> previous;
        std::lock_guard lock(mutex_);
        auto next = std::make_shared<List>();
        next->reserve(handlers_->size());
        bool found = false;
        for (const auto& entry : *handlers_) {
            if (entry.handle == handle && !found) {
                found = true;
                continue;
            }
            next->push_back(entry);
        }
        if (!found) return false;
        previous = std::exchange(handlers_, std::move(next));
        return true;
    }

    template <typename... A>
    void Raise(A&&... args) const {
        std::shared_ptr<const List> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = handlers_;
        }
        // Every handler gets the same arguments, so none of them may be moved from.
        for (const auto& entry : *snapshot) (*entry.handler)(args...);
    }

    bool HasSubscribers() const {
        std::lock_guard lock(mutex_);
        return !handlers_->empty();
    }
    std::size_t SubscriberCount() const {
        std::lock_guard lock(mutex_);
        return handlers_->size();
    }
    void Clear() {
        std::shared_ptr<const List> previous;
        std::lock_guard lock(mutex_);
        previous = std::exchange(handlers_, std::make_shared<const List>());
    }

private:
    struct Entry {
        EventHandle handle;
        std::shared_ptr<const Handler> handler;  // shared, so snapshots never copy a handler's captures
    };
    using List = std::vector<Entry>;

    mutable std::mutex mutex_;
    // Replaced, never changed in place, so a raise can keep its snapshot without copying it.
    std::shared_ptr<const List> handlers_ = std::make_shared<const List>();  // guarded by mutex_
};

}  // namespace companion
