#pragma once
// FakeGameServicesSignIn: a GameServicesSignIn for tests. The silent and the interactive sign-in
// report the status the test set for each (Success by default); the server access request reports
// the code the test set ("fake-server-code" by default; empty means none). Every call is recorded.
// By default callbacks run before the call returns; with SetHeld(true) they wait until the test
// calls ReleaseNext / ReleaseAll (the status or code in force at the release is reported).
//
// Thread rules: main thread, as for the interface; the recorded counts may be read from any thread.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/services/GameServicesSignIn.h"
#include "tests/doubles/HeldCalls.h"

namespace companion {

class FakeGameServicesSignIn final : public GameServicesSignIn, public HeldCalls {
public:
    void Activate() override;
    void Authenticate(std::function<void(SignInStatus)> done) override;
    void ManuallyAuthenticate(std::function<void(SignInStatus)> done) override;
    void RequestServerSideAccess(bool forceRefreshToken, std::function<void(std::string code)> done) override;

    void SetSilentStatus(SignInStatus status);
    void SetManualStatus(SignInStatus status);
    void SetServerCode(std::string code);

    int ActivateCalls() const;
    int SilentCalls() const;
    int ManualCalls() const;
    // The forceRefreshToken flag of every server access request, in order.
    std::vector<bool> ServerAccessRequests() const;

private:
    mutable std::mutex mutex_;
    SignInStatus silentStatus_ = SignInStatus::Success;  // guarded by mutex_
    SignInStatus manualStatus_ = SignInStatus::Success;  // guarded by mutex_
    std::string serverCode_ = "fake-server-code";        // guarded by mutex_
    int activateCalls_ = 0;                              // guarded by mutex_
    int silentCalls_ = 0;                                // guarded by mutex_
    int manualCalls_ = 0;                                // guarded by mutex_
    std::vector<bool> serverAccessRequests_;             // guarded by mutex_
};

}  // namespace companion
