#pragma once
// BackendSession: the signed-in state of one player at companion-backend, shared by the sign-in
// platform and the cloud store of the backend client. It signs in (anonymously with the stored
// session token, or with a game-services code), keeps the access token and its expiry, stores the
// session token in its file, and sends the calls that need the player's credentials: with
// "Authorization: bearer <access token>", renewing the access token through the session token when
// it has expired or the backend answers 401, and retrying that call once.
//
// Failures are AuthenticationException (the backend refused the credentials) or
// RequestFailedException (the exchange failed, or the backend failed or answered nonsense). When a
// renewal is refused because the session itself has expired, the expired callback runs (on the
// thread the call resumed on) and the call fails.
//
// Tokens never appear in a log line or an error message.
//
// Thread rules: PlayerId, AccessToken, IsSignedIn and FreshAccessToken may be called from any
// thread (the chat turn asks for its token on a worker). The other calls that return tasks are made
// from the main thread (the app's sign-in and cloud components); all may run concurrently with each
// other; their state changes are guarded. Hold the session by shared_ptr:
// work in flight keeps it alive.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "adapters/backend_client/BackendClientOptions.h"
#include "adapters/backend_client/SessionTokenFile.h"
#include "platform/async/Task.h"
#include "platform/net/HttpClient.h"

namespace companion {

class BackendSession : public std::enable_shared_from_this<BackendSession> {
public:
    // The HTTP client must outlive the session and the work it started.
    static std::shared_ptr<BackendSession> Create(HttpClient& http, BackendClientOptions options);

    // Reads the stored session token, if any.
    void LoadStoredSession();

    // With a stored session: signs that player in again. Without one, or when the backend no longer
    // knows it: creates a new player when createAccount is set, else fails with
    // AuthenticationException.
    Task<void> SignInAnonymously(bool createAccount);
    Task<void> SignInWithCode(std::string authorizationCode);

    // Sends a request that needs the player's access token (the Authorization header is added here).
    // Fails with RequestFailedException when nobody is signed in.
    Task<HttpResponse> SendAuthorized(HttpRequest request);

    // The access token for a request sent elsewhere: renewed first when it is due, or when
    // refusedToken is the token held now (a token another request renewed meanwhile is kept).
    // Fails as SendAuthorized does when nobody is signed in or the renewal fails.
    Task<std::string> FreshAccessToken(std::optional<std::string> refusedToken);

    std::optional<std::string> PlayerId() const;
    std::optional<std::string> AccessToken() const;
    bool HasStoredSession() const;

    // Runs when the backend refuses to renew the access token. Set before the first call.
    void SetExpiredCallback(std::function<void()> expired);

    const std::string& BaseUrl() const { return baseUrl_; }
    std::chrono::milliseconds RequestTimeout() const { return options_.requestTimeout; }

private:
    BackendSession(HttpClient& http, BackendClientOptions options);

    enum class Route { Anonymous, Code };

    Task<void> SignIn(Route route, std::string body);
    Task<void> Renew();
    // Takes a sign-in answer: the player, the tokens and the expiry; stores the session token.
    void Accept(const HttpResponse& answer);
    std::chrono::steady_clock::time_point Now() const;
    bool AccessTokenIsDue() const;

    HttpClient& http_;
    const BackendClientOptions options_;
    const std::string baseUrl_;
    SessionTokenFile file_;

    mutable std::mutex mutex_;
    std::optional<std::string> playerId_;                    // guarded by mutex_
    std::optional<std::string> accessToken_;                 // guarded by mutex_
    std::optional<std::string> sessionToken_;                // guarded by mutex_
    std::chrono::steady_clock::time_point accessExpiresAt_;  // guarded by mutex_
    std::function<void()> expired_;                          // guarded by mutex_
};

}  // namespace companion
