#pragma once
// A clock that moves only when told to, so tests step frames by exact deltas and never sleep.
// Now() and Advance() may be called from any thread.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/engine/Clock.h"

namespace companion {

class ManualClock final : public Clock {
public:
    std::chrono::nanoseconds Now() const override {
        return std::chrono::nanoseconds(now_.load(std::memory_order_acquire));
    }
    // Moves the clock forward; a negative step is refused, as a monotonic clock never goes back.
    void Advance(std::chrono::nanoseconds step);

private:
    std::atomic<std::int64_t> now_{0};
};

}  // namespace companion
