/*
 * Adds each step to the atomic count that Now() reads, so steps from several threads add up.
 */
#include "platform/engine/ManualClock.h"

#include <stdexcept>

namespace companion {

void ManualClock::Advance(std::chrono::nanoseconds step) {
    if (step.count() < 0) throw std::invalid_argument("ManualClock cannot go back in time");
    now_.fetch_add(step.count(), std::memory_order_acq_rel);
}

}  // namespace companion
