/*
 * Turns each frame's real duration into scaled time and a backlog of fixed steps. BeginFrame adds
 * to the totals; BeginFixedStep then hands out steps until it returns false, and EndFixedStep
 * switches the getters back to frame time. Totals stay in nanoseconds and become seconds only when
 * read.
 */
#include "platform/engine/Time.h"

#include <cmath>
#include <stdexcept>

#include "platform/engine/Clock.h"

namespace companion {

double Time::GameTime() const { return Seconds(inFixedStep_ ? fixedTime_ : scaledTime_); }

double Time::DeltaTime() const { return inFixedStep_ ? fixedDeltaSeconds_ : Seconds(scaledDelta_); }

double Time::RealtimeSinceStartup() const {
    const Clock* clock = clock_.load(std::memory_order_acquire);
    // Until AttachClock has run there is no clock to read.
    if (clock == nullptr) return 0.0;
    return Seconds(clock->Now() - std::chrono::nanoseconds(clockStart_.load(std::memory_order_relaxed)));
}

void Time::SetTimeScale(double scale) {
    if (!std::isfinite(scale) || scale < 0.0) {
        throw std::invalid_argument("time scale must be a finite number of at least 0");
    }
    timeScale_ = scale;
}

void Time::SetFixedDeltaTime(double seconds) {
    // The upper bound keeps the nanosecond count within 64 bits: 1e9 s is 1e18 ns.
    if (!std::isfinite(seconds) || seconds <= 0.0 || seconds > 1e9) {
        throw std::invalid_argument("fixed delta time must be a positive number of seconds");
    }
    fixedDeltaSeconds_ = seconds;
    // At least 1 ns, since BeginFixedStep takes a remainder by this value and zero would break it.
    fixedDelta_ = std::chrono::nanoseconds(std::max<std::int64_t>(1, std::llround(seconds * 1e9)));
}

void Time::SetMaximumFixedStepsPerFrame(int steps) {
    if (steps < 1) throw std::invalid_argument("at least one fixed step per frame is needed");
    maximumFixedSteps_ = steps;
}

void Time::AttachClock(const Clock& clock) {
    // The start is published before the clock pointer so a reader that sees the clock sees it too.
    clockStart_.store(clock.Now().count(), std::memory_order_relaxed);
    clock_.store(&clock, std::memory_order_release);
}

void Time::BeginFrame(std::chrono::nanoseconds unscaledDelta) {
    ++frameCount_;
    unscaledDelta_ = unscaledDelta;
    unscaledTime_ += unscaledDelta;
    // At scale 1 the scaled delta is the real delta to the nanosecond, so manual-clock tests are exact.
    scaledDelta_ =
        timeScale_ == 1.0
            ? unscaledDelta
            : std::chrono::nanoseconds(std::llround(static_cast<double>(unscaledDelta.count()) * timeScale_));
    scaledTime_ += scaledDelta_;
    fixedAccumulator_ += scaledDelta_;
    fixedStepsThisFrame_ = 0;
}

bool Time::BeginFixedStep() {
    if (fixedAccumulator_ < fixedDelta_) return false;
    if (fixedStepsThisFrame_ >= maximumFixedSteps_) {
        // At the limit, whole owed steps are dropped but the fraction stays: with 20 ms steps and
        // a limit of 10, a 250 ms backlog runs 200 ms and keeps 10 of the remaining 50.
        fixedAccumulator_ %= fixedDelta_;
        return false;
    }
    ++fixedStepsThisFrame_;
    fixedAccumulator_ -= fixedDelta_;
    fixedTime_ += fixedDelta_;
    inFixedStep_ = true;
    return true;
}

}  // namespace companion
