/*
 * Answers each sign-in request by running the caller's callback before returning, so code after
 * the call already sees its effects. An empty callback is skipped, since calling an empty
 * std::function would throw.
 */
#include "adapters/gameservices/UnavailableGameServicesSignIn.h"

#include <utility>

#include "platform/log/Log.h"

namespace companion {

void UnavailableGameServicesSignIn::Activate() { Log::App("Game-services sign-in is not available on this platform."); }

void UnavailableGameServicesSignIn::Authenticate(std::function<void(SignInStatus)> done) {
    if (done) done(SignInStatus::NotAvailable);
}

void UnavailableGameServicesSignIn::ManuallyAuthenticate(std::function<void(SignInStatus)> done) {
    if (done) done(SignInStatus::NotAvailable);
}

void UnavailableGameServicesSignIn::RequestServerSideAccess(bool, std::function<void(std::string)> done) {
    if (done) done(std::string());
}

}  // namespace companion
