#include "platform/async/CancellationState.h"

#include <exception>

#include "platform/log/Log.h"

namespace companion {

void CancellationState::Cancel() {
    std::unique_lock lock(mutex_);
    if (cancelled_.load(std::memory_order_relaxed)) return;
    cancelled_.store(true, std::memory_order_release);
    cancellingThread_ = std::this_thread::get_id();
    while (!callbacks_.empty()) {
        {
            auto node = callbacks_.extract(callbacks_.begin());
            runningId_ = node.key();
            lock.unlock();
            // A callback's error must not stop the other callbacks nor reach the canceller, which
            // is often a pointer handler or a speech callback that cannot deal with it.
            try {
                node.mapped()();
            } catch (...) {
                Log::UnhandledError(std::current_exception());
            }
            // The callback and its captures die here, before its registration is told it is done.
        }
        lock.lock();
        runningId_ = 0;
        callbackDone_.notify_all();
    }
}

std::uint64_t CancellationState::Register(std::function<void()>& callback) {
    std::lock_guard lock(mutex_);
    if (cancelled_.load(std::memory_order_relaxed)) return 0;
    const auto id = nextId_++;
    callbacks_.emplace(id, std::move(callback));
    return id;
}

void CancellationState::Unregister(std::uint64_t id) noexcept {
    std::unique_lock lock(mutex_);
    auto node = callbacks_.extract(id);
    if (!node.empty()) {
        lock.unlock();
        return;  // the callback's captures are destroyed here, outside the lock
    }
    // A callback that unregisters itself runs on the cancelling thread: waiting would never end.
    if (runningId_ == id && cancellingThread_ != std::this_thread::get_id())
        callbackDone_.wait(lock, [&] { return runningId_ != id; });
}

}  // namespace companion
