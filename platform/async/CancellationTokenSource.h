#pragma once
// CancellationTokenSource: the one that decides to cancel. It hands out tokens to the work it may
// want to stop; Cancel() tells all of them at once. A source cancels once; a new piece of work that
// must be cancellable on its own takes a new source. Copies share one cancellation.
//
// Thread rules: every method may be called from any thread. Cancel() runs the registered callbacks
// on the calling thread before it returns (a second, concurrent Cancel() returns at once).

#include <memory>

#include "platform/async/CancellationState.h"
#include "platform/async/CancellationToken.h"

namespace companion {

class CancellationTokenSource {
public:
    CancellationTokenSource() : state_(std::make_shared<CancellationState>()) {}

    CancellationToken Token() const noexcept { return CancellationToken(state_); }
    void Cancel() { state_->Cancel(); }
    bool IsCancellationRequested() const noexcept { return state_->IsCancellationRequested(); }

private:
    std::shared_ptr<CancellationState> state_;
};

}  // namespace companion
