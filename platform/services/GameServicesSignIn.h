#pragma once
// Game-services sign-in (a Google Play Games style client): activation, a silent and an interactive
// sign-in that each report a status, and a one-time server authorization code with forced refresh.
// On this platform there is no such provider; the stand-in reports NotAvailable.
//
// Thread rules: call from the main thread; callbacks run on the main thread.

#include <functional>
#include <string>

namespace companion {

enum class SignInStatus { Success, Canceled, InternalError, NotAvailable };

class GameServicesSignIn {
public:
    virtual ~GameServicesSignIn() = default;
    virtual void Activate() = 0;
    virtual void Authenticate(std::function<void(SignInStatus)> done) = 0;          // silent
    virtual void ManuallyAuthenticate(std::function<void(SignInStatus)> done) = 0;  // interactive
    // The code is a secret: never log or show it. An empty code means none could be obtained.
    virtual void RequestServerSideAccess(bool forceRefreshToken, std::function<void(std::string code)> done) = 0;
};

}  // namespace companion
