#pragma once
// The source of time the frame loop reads once per frame: a monotonic count of nanoseconds since
// an arbitrary start. The app uses SteadyClock; tests use ManualClock and step it by exact amounts.
// Now() may be called from any thread.

#include <chrono>

namespace companion {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::nanoseconds Now() const = 0;
};

}  // namespace companion
