#pragma once
// The player sign-in platform: anonymous sign-in (creating an account when there is none), sign-in
// with a game-services server authorization code, and the four notifications of the sign-in state.
// A sign-in call's task fails with AuthenticationException or RequestFailedException when it fails;
// the SignInFailed notification follows with the same message.
//
// Thread rules: call from the main thread. The notifications are raised on the main thread, and an
// implementation whose transport completes elsewhere posts them there first. PlayerId and AccessToken
// may be read from any thread (the chat turn reads the token on a worker thread), and
// GetAccessTokenAsync may be called from any thread.

#include <optional>
#include <string>

#include "platform/async/Event.h"
#include "platform/async/Task.h"

namespace companion {

struct SignInOptions {
    bool CreateAccount = true;
};

class AuthenticationPlatform {
public:
    virtual ~AuthenticationPlatform() = default;

    virtual Task<void> InitializeAsync() = 0;
    virtual Task<void> SignInAnonymouslyAsync(SignInOptions options) = 0;
    virtual Task<void> SignInWithGooglePlayGamesAsync(std::string authorizationCode) = 0;

    // Absent before the first sign-in.
    virtual std::optional<std::string> PlayerId() const = 0;
    virtual std::optional<std::string> AccessToken() const = 0;
    // The token for one authorized request: renewed first when it is due, or when refusedToken is
    // the token held now (the backend answered 401 to it; a token renewed meanwhile is not renewed
    // again). Fails with RequestFailedException when nobody is signed in or the renewal fails, and
    // with AuthenticationException when the backend refuses it. May be called from any thread.
    virtual Task<std::string> GetAccessTokenAsync(std::optional<std::string> refusedToken = std::nullopt) = 0;

    Event<> SignedIn;
    Event<std::string> SignInFailed;  // the error's message
    Event<> SignedOut;
    Event<> Expired;
};

}  // namespace companion
