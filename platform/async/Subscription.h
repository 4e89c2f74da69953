#pragma once
// Subscription: the one handle to a handler subscribed to an Event (or any other callback list).
// Move-only; dropping it, or calling Reset, removes the handler. It stays safe when the list's
// owner is already gone: the removal then does nothing. A component keeps its subscriptions as
// members, so destroying the component ends them.
//
// Threads: Reset and the destructor may run on any thread. A handler being called on another thread
// at that moment may still finish that call; it is never called again afterwards by a raise that
// starts after Reset returned.

#include <functional>
#include <utility>

namespace companion {

class [[nodiscard]] Subscription {
public:
    Subscription() noexcept = default;
    explicit Subscription(std::function<void()> remove) noexcept : remove_(std::move(remove)) {}
    Subscription(Subscription&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            remove_ = std::exchange(other.remove_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() noexcept {
        if (auto remove = std::exchange(remove_, nullptr)) remove();
    }
    bool IsActive() const noexcept { return static_cast<bool>(remove_); }
    explicit operator bool() const noexcept { return IsActive(); }

private:
    std::function<void()> remove_;
};

}  // namespace companion
