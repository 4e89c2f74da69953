#pragma once
// CancellationRegistration: runs a callback once when a token is cancelled, for as long as the
// registration lives. Registered on a token that is already cancelled, the callback runs at once,
// in the constructor; on a token that can never be cancelled, it is dropped. An error escaping the
// callback is logged as an unhandled error.
//
// Thread rules: construct, move and destroy a registration on one thread at a time; the callback
// runs on the thread that calls Cancel(). Destruction synchronises with a callback running on
// another thread: it waits for it to return, so the callback may use what its owner frees after the
// registration. A callback may destroy its own registration (no wait then).

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/async/CancellationToken.h"

namespace companion {

class CancellationRegistration {
public:
    CancellationRegistration() noexcept = default;
    CancellationRegistration(const CancellationToken& token, std::function<void()> callback);
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration();

    // Unregisters now, with the same wait as the destructor. Afterwards the callback never runs.
    void Reset() noexcept;

private:
    std::shared_ptr<CancellationState> state_;
    std::uint64_t id_ = 0;
};

}  // namespace companion
