#pragma once
// CancellationToken: the cheap, copyable view of a CancellationTokenSource that asynchronous work
// takes (as its last parameter, defaulting to none) to notice that it should stop. A default token
// belongs to no source and is never cancelled. Work either polls IsCancellationRequested() /
// ThrowIfCancellationRequested() or registers a callback with CancellationRegistration.
//
// Thread rules: a token is a value; copies may be used on any threads at once, while its source
// cancels on another.

#include <memory>

#include "platform/async/CancellationState.h"
#include "platform/async/OperationCanceledException.h"

namespace companion {

class CancellationToken {
public:
    CancellationToken() noexcept = default;
    static CancellationToken None() noexcept { return {}; }

    bool CanBeCancelled() const noexcept { return state_ != nullptr; }
    bool IsCancellationRequested() const noexcept { return state_ && state_->IsCancellationRequested(); }
    // Throws OperationCanceledException once cancellation was requested.
    void ThrowIfCancellationRequested() const {
        if (IsCancellationRequested()) throw OperationCanceledException();
    }

private:
    friend class CancellationTokenSource;
    friend class CancellationRegistration;

    explicit CancellationToken(std::shared_ptr<CancellationState> state) noexcept : state_(std::move(state)) {}

    std::shared_ptr<CancellationState> state_;
};

}  // namespace companion
