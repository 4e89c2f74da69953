#include "tests/doubles/FakeGameServicesSignIn.h"

#include <utility>

namespace companion {

void FakeGameServicesSignIn::Answer(std::function<void()> complete) {
    {
        std::lock_guard lock(mutex_);
        if (held_) {
            pending_.push_back(std::move(complete));
            return;
        }
    }
    complete();
}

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
            status = silentStatus_;
        }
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
            status = manualStatus_;
        }
        if (done) done(status);
    });
}

void FakeGameServicesSignIn::RequestServerSideAccess(bool forceRefreshToken, std::function<void(std::string)> done) {
    {
        std::lock_guard lock(mutex_);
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

void FakeGameServicesSignIn::SetHeld(bool held) {
    std::lock_guard lock(mutex_);
    held_ = held;
}

std::size_t FakeGameServicesSignIn::HeldCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

bool FakeGameServicesSignIn::ReleaseNext() {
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

std::size_t FakeGameServicesSignIn::ReleaseAll() {
    std::size_t released = 0;
    while (ReleaseNext()) ++released;
    return released;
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
