#pragma once
// The "held" mode the doubles share: by default a call's answer runs before the call returns; with
// SetHeld(true) answers wait, in call order, until the test releases them, so a test can look at the
// state while calls are in flight.
//
// Thread rules: every method may be called from any thread; an answer runs on the releasing thread,
// outside the lock.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace companion {

class HeldCalls {
public:
    void SetHeld(bool held) {
        std::lock_guard lock(mutex_);
        held_ = held;
    }
    std::size_t HeldCount() const {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }
    bool ReleaseNext() {
        std::function<void()> next;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) return false;
            next = std::move(pending_.front());
            pending_.pop_front();
        }
        next();
        return true;
    }
    std::size_t ReleaseAll() {
        std::size_t released = 0;
        while (ReleaseNext()) ++released;
        return released;
    }

protected:
    ~HeldCalls() = default;

    // Runs the answer now, or keeps it for a release while held.
    void Answer(std::function<void()> complete) {
        {
            std::lock_guard lock(mutex_);
            if (held_) {
                pending_.push_back(std::move(complete));
                return;
            }
        }
        complete();
    }

private:
    mutable std::mutex mutex_;
    bool held_ = false;                          // guarded by mutex_
    std::deque<std::function<void()>> pending_;  // guarded by mutex_
};

}  // namespace companion
