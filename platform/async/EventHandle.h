#pragma once
// EventHandle: names one subscription of an Event, as returned by Event::Add and taken by
// Event::Remove. Handles are unique across all events of a run, so a handle given to the wrong event
// removes nothing. A default handle names no subscription. A plain value, usable on any thread.

#include <atomic>
#include <cstdint>

namespace companion {

class EventHandle {
public:
    EventHandle() noexcept = default;
    bool IsValid() const noexcept { return id_ != 0; }
    friend bool operator==(EventHandle, EventHandle) noexcept = default;

    // A handle no other call has returned.
    static EventHandle Next() noexcept {
        static std::atomic<std::uint64_t> last{0};
        return EventHandle(last.fetch_add(1, std::memory_order_relaxed) + 1);
    }
    std::uint64_t Id() const noexcept { return id_; }

private:
    explicit EventHandle(std::uint64_t id) noexcept : id_(id) {}
    std::uint64_t id_ = 0;
};

}  // namespace companion
