#pragma once
// BackendAuthenticationPlatform: the sign-in platform on companion-backend (see BackendSession for
// the exchanges and the stored session). Initialisation reads the stored session; anonymous
// sign-in signs the stored player in again, or creates one; sign-in with a game-services code is
// passed to the backend, which refuses it here (no provider). A success raises SignedIn before the
// task completes; a failure fails the task first and then raises SignInFailed with its message.
// Expired is raised when the backend refuses to renew the access token. There is no sign-out.
//
// Thread rules: as for the interface. Notifications are raised on the main thread: at once when
// the call's work resumes there, otherwise posted to it. Posted notifications do nothing once the
// platform is gone. Destroy it on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "adapters/backend_client/BackendSession.h"
#include "platform/services/AuthenticationPlatform.h"

namespace companion {

class BackendAuthenticationPlatform final : public AuthenticationPlatform {
public:
    explicit BackendAuthenticationPlatform(std::shared_ptr<BackendSession> session);
    ~BackendAuthenticationPlatform() override;

    Task<void> InitializeAsync() override;
    Task<void> SignInAnonymouslyAsync(SignInOptions options) override;
    Task<void> SignInWithGooglePlayGamesAsync(std::string authorizationCode) override;

    std::optional<std::string> PlayerId() const override;
    std::optional<std::string> AccessToken() const override;
    Task<std::string> GetAccessTokenAsync(std::optional<std::string> refusedToken) override;

private:
    Task<void> Run(Task<void> signIn);

    std::shared_ptr<BackendSession> session_;
    // Its weak copies tell posted work whether the platform still exists.
    std::shared_ptr<BackendAuthenticationPlatform*> alive_;
};

}  // namespace companion
