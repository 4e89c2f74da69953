#pragma once
// FakeAuthenticationPlatform: an AuthenticationPlatform for tests. Sign-ins answer from a script:
// scripted results are used first, in order; without one a sign-in succeeds. A success sets the
// player id and a fresh access token ("fake-access-token-<n>"), raises SignedIn and completes the
// task; a failure fails the task with AuthenticationException or RequestFailedException and then
// raises SignInFailed with the same message, as the real platform does.
//
// By default every call completes before it returns. With SetHeld(true), initialisation and
// sign-ins wait until the test calls ReleaseNext / ReleaseAll, so a test can look at the state
// between the call and its answer.
//
// Thread rules: as for the interface, calls and releases on the main thread; PlayerId, AccessToken
// and the recorded counts may be read from any thread.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/TaskCompletionSource.h"
#include "platform/services/AuthenticationPlatform.h"
#include "tests/doubles/HeldCalls.h"

namespace companion {

class FakeAuthenticationPlatform final : public AuthenticationPlatform, public HeldCalls {
public:
    enum class ResultKind { Success, AuthenticationError, RequestError };
    struct SignInResult {
        ResultKind kind = ResultKind::Success;
        std::string message;
    };

    Task<void> InitializeAsync() override;
    Task<void> SignInAnonymouslyAsync(SignInOptions options) override;
    Task<void> SignInWithGooglePlayGamesAsync(std::string authorizationCode) override;
    std::optional<std::string> PlayerId() const override;
    std::optional<std::string> AccessToken() const override;
    // Renews (a new "fake-access-token-<n>") when the token is marked due or refusedToken is the
    // current one; otherwise answers the current token. Fails with RequestFailedException without
    // a token.
    Task<std::string> GetAccessTokenAsync(std::optional<std::string> refusedToken) override;

    // Script of the next sign-ins (either kind).
    void EnqueueSignInResult(ResultKind kind, std::string message = {});
    void SetPlayerId(std::string playerId);
    // Sets the token directly, as a renewal behind the app's back would.
    void SetAccessToken(std::optional<std::string> token);
    // Makes InitializeAsync fail with RequestFailedException carrying the message.
    void FailInitialize(std::string message);
    // Marks the token due, so the next GetAccessTokenAsync renews it.
    void ExpireAccessToken();
    int RenewalCalls() const;

    int InitializeCalls() const;
    int AnonymousSignInCalls() const;
    // The options of every anonymous sign-in, in order.
    std::vector<SignInOptions> AnonymousSignInOptions() const;
    // The codes of every Google Play Games sign-in, in order.
    std::vector<std::string> AuthorizationCodes() const;

private:
    // The script is read when the answer is delivered, so a held sign-in takes the result scripted by then.
    Task<void> StartSignIn();
    void CompleteSignIn(SignInResult result, TaskCompletionSource<void> completion);

    mutable std::mutex mutex_;
    std::string playerId_ = "fake-player";          // guarded by mutex_
    std::optional<std::string> accessToken_;        // guarded by mutex_
    int tokensIssued_ = 0;                          // guarded by mutex_
    bool tokenDue_ = false;                         // guarded by mutex_
    int renewals_ = 0;                              // guarded by mutex_
    std::optional<std::string> initializeFailure_;  // guarded by mutex_
    std::deque<SignInResult> script_;               // guarded by mutex_
    int initializeCalls_ = 0;                       // guarded by mutex_
    std::vector<SignInOptions> anonymousOptions_;   // guarded by mutex_
    std::vector<std::string> codes_;                // guarded by mutex_
};

}  // namespace companion
