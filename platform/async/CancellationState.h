#pragma once
// The state one CancellationTokenSource shares with its tokens and registrations: the cancelled flag
// and the registered callbacks. Internal to the cancellation classes.
//
// Thread rules: every method may be called from any thread. Cancel() runs the callbacks on the
// cancelling thread, one at a time, in registration order, without holding the lock, so a callback
// may register, unregister or cancel. Unregister() returns only when the callback is neither pending
// nor running on another thread, so the owner of a registration may free what its callback uses.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace companion {

class CancellationState {
public:
    bool IsCancellationRequested() const noexcept { return cancelled_.load(std::memory_order_acquire); }
    void Cancel();
    // Stores the callback and returns its id, or returns 0 and leaves the callback to the caller to run
    // when cancellation was already requested.
    std::uint64_t Register(std::function<void()>& callback);
    void Unregister(std::uint64_t id) noexcept;

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable callbackDone_;
    std::map<std::uint64_t, std::function<void()>> callbacks_;  // guarded by mutex_
    std::uint64_t nextId_ = 1;                                  // guarded by mutex_
    std::uint64_t runningId_ = 0;                               // guarded by mutex_
    std::thread::id cancellingThread_;                          // guarded by mutex_
};

}  // namespace companion
