#pragma once
// UnavailableGameServicesSignIn: the game-services sign-in of a platform that has no such provider
// (the desktop and headless builds). Activation does nothing; both sign-ins report NotAvailable and
// a server access request reports no code, each before the call returns.
//
// Thread rules: main thread, as for the interface; callbacks run inside the call.

#include "platform/services/GameServicesSignIn.h"

namespace companion {

class UnavailableGameServicesSignIn final : public GameServicesSignIn {
public:
    void Activate() override;
    void Authenticate(std::function<void(SignInStatus)> done) override;
    void ManuallyAuthenticate(std::function<void(SignInStatus)> done) override;
    void RequestServerSideAccess(bool forceRefreshToken, std::function<void(std::string code)> done) override;
};

}  // namespace companion
