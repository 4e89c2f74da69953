/*
 * Stands in for the game services sign-in with preset results. The three requests count or record
 * themselves first, then give Answer a closure that reads the preset and calls back. Presets and
 * records share mutex_, which is free again before a callback runs, so the callback may start the
 * next request or change a preset.
 */
#include "tests/doubles/FakeGameServicesSignIn.h"

#include <utility>

namespace companion {

// Only counted: there is no callback to answer, so holding calls does not affect it.
void FakeGameServicesSignIn::Activate() {
    std::lock_guard lock(mutex_);
    ++activateCalls_;
}

void FakeGameServicesSignIn::Authenticate(std::function<void(SignInStatus)> done) {
    {
        std::lock_guard lock(mutex_);
        ++silentCalls_;
    }
    Answer([this, done = std::move(done)] {
        SignInStatus status;
        {
            std::lock_guard lock(mutex_);
            // Read when the closure runs, so a status set while the call is held is the one
            // reported.
            status = silentStatus_;
        }
        // Calling an empty std::function would throw, so a request without a callback is recorded
        // and otherwise ignored.
        if (done) done(status);
    });
}

void FakeGameServicesSignIn::ManuallyAuthenticate(std::function<void(SignInStatus)> done) {
    {
        std::lock_guard lock(mutex_);
        ++manualCalls_;
    }
    Answer([this, done = std::move(done)] {
        SignInStatus status;
        {
            std::lock_guard lock(mutex_);
            // Kept apart from the silent status, so a test can let the silent sign-in fail and the
            // manual one succeed.
            status = manualStatus_;
        }
        if (done) done(status);
    });
}

void FakeGameServicesSignIn::RequestServerSideAccess(bool forceRefreshToken, std::function<void(std::string)> done) {
    {
        std::lock_guard lock(mutex_);
        // The flag is just recorded; it does not change which code is reported.
        serverAccessRequests_.push_back(forceRefreshToken);
    }
    Answer([this, done = std::move(done)] {
        std::string code;
        {
            std::lock_guard lock(mutex_);
            code = serverCode_;
        }
        if (done) done(std::move(code));
    });
}

void FakeGameServicesSignIn::SetSilentStatus(SignInStatus status) {
    std::lock_guard lock(mutex_);
    silentStatus_ = status;
}

void FakeGameServicesSignIn::SetManualStatus(SignInStatus status) {
    std::lock_guard lock(mutex_);
    manualStatus_ = status;
}

void FakeGameServicesSignIn::SetServerCode(std::string code) {
    std::lock_guard lock(mutex_);
    serverCode_ = std::move(code);
}

int FakeGameServicesSignIn::ActivateCalls() const {
    std::lock_guard lock(mutex_);
    return activateCalls_;
}

int FakeGameServicesSignIn::SilentCalls() const {
    std::lock_guard lock(mutex_);
    return silentCalls_;
}

int FakeGameServicesSignIn::ManualCalls() const {
    std::lock_guard lock(mutex_);
    return manualCalls_;
}

std::vector<bool> FakeGameServicesSignIn::ServerAccessRequests() const {
    std::lock_guard lock(mutex_);
    return serverAccessRequests_;
}

}  // namespace companion
