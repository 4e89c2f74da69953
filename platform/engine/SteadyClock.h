#pragma once
// The app's clock: the operating system's monotonic clock, counted from when this object was made.
// Now() may be called from any thread.

#include <chrono>

#include "platform/engine/Clock.h"

namespace companion {

class SteadyClock final : public Clock {
public:
    SteadyClock() : start_(std::chrono::steady_clock::now()) {}
    std::chrono::nanoseconds Now() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_);
    }

private:
    const std::chrono::steady_clock::time_point start_;
};

}  // namespace companion
