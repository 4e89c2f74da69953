/*
 * Trades a callback for an id in the token's shared state, and hands that id back in Reset to end
 * the registration. A null state_ means nothing is registered.
 */
#include "platform/async/CancellationRegistration.h"

#include <exception>
#include <utility>

#include "platform/log/Log.h"

namespace companion {

CancellationRegistration::CancellationRegistration(const CancellationToken& token, std::function<void()> callback) {
    if (!token.state_ || !callback) return;
    const auto id = token.state_->Register(callback);
    // Zero means cancellation came first; Register then has not moved from the callback, so it can
    // still be called below.
    if (id != 0) {
        state_ = token.state_;
        id_ = id;
        return;
    }
    // Already cancelled: run it here, with the same error rule as a callback run by Cancel().
    try {
        callback();
    } catch (...) {
        Log::UnhandledError(std::current_exception());
    }
}

// Moving leaves the source with a null state_, so its destructor unregisters nothing.
CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept {
    if (this != &other) {
        // May wait for the old callback to finish; its id must be given back before it is
        // overwritten.
        Reset();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

CancellationRegistration::~CancellationRegistration() { Reset(); }

void CancellationRegistration::Reset() noexcept {
    if (state_) state_->Unregister(id_);
    state_.reset();
    id_ = 0;
}

}  // namespace companion
