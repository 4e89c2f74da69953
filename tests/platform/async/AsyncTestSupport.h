#pragma once
// Helpers shared by the async tests: a fixture that makes the test thread the main thread, and a
// signal that threads wait on with a bound instead of sleeping.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/async/MainThread.h"

namespace companion::testing {

// Long enough never to fire on a slow sanitizer build, short enough to fail a hung test quickly.
inline constexpr std::chrono::milliseconds kBound{10000};

class MainThreadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        MainThread::BindCurrentThread();
        MainThread::Clear();
    }
    void TearDown() override { MainThread::Clear(); }
};

// A counter that threads raise and others wait on.
class Signal {
public:
    void Notify() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    // True when the count reached `count` within the bound.
    bool WaitFor(int count = 1, std::chrono::milliseconds bound = kBound) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return count_ >= count; });
    }
    int Count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

}  // namespace companion::testing
