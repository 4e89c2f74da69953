/*
 * Plays the sign-in service in memory for tests. Calls are recorded under mutex_ and their outcome
 * is handed to Answer as a closure, which runs at once or waits while calls are held. Both kinds
 * of sign-in draw from one script and end in CompleteSignIn, which issues the token that PlayerId,
 * AccessToken and GetAccessTokenAsync then depend on. Tasks are completed and events raised with
 * the mutex released, since handlers may call back into this object and the mutex is not
 * recursive.
 */
#include "tests/doubles/FakeAuthenticationPlatform.h"

#include <exception>
#include <utility>

#include "platform/services/AuthenticationErrors.h"

namespace companion {

// The failure is copied when the call is made, not when it is answered, so a FailInitialize during
// a held call affects later calls only. It is not used up: once set, later calls fail too.
Task<void> FakeAuthenticationPlatform::InitializeAsync() {
    TaskCompletionSource<void> completion;
    auto task = completion.GetTask();
    std::optional<std::string> failure;
    {
        std::lock_guard lock(mutex_);
        ++initializeCalls_;
        failure = initializeFailure_;
    }
    Answer([completion, failure]() mutable {
        if (failure) {
            completion.TrySetException(std::make_exception_ptr(RequestFailedException(*failure)));
        } else {
            completion.TrySetResult();
        }
    });
    return task;
}

Task<void> FakeAuthenticationPlatform::SignInAnonymouslyAsync(SignInOptions options) {
    {
        std::lock_guard lock(mutex_);
        // Recorded before the answer, so a sign-in still being held already counts.
        anonymousOptions_.push_back(options);
    }
    return StartSignIn();
}

Task<void> FakeAuthenticationPlatform::SignInWithGooglePlayGamesAsync(std::string authorizationCode) {
    {
        std::lock_guard lock(mutex_);
        codes_.push_back(std::move(authorizationCode));
    }
    return StartSignIn();
}

// Shared by both sign-in methods, so results are used in order of delivery whichever method was
// called.
Task<void> FakeAuthenticationPlatform::StartSignIn() {
    TaskCompletionSource<void> completion;
    auto task = completion.GetTask();
    Answer([this, completion]() {
        // Starts as a Success with no message, which is what an empty script yields.
        SignInResult result;
        {
            std::lock_guard lock(mutex_);
            if (!script_.empty()) {
                result = std::move(script_.front());
                script_.pop_front();
            }
        }
        CompleteSignIn(std::move(result), completion);
    });
    return task;
}

void FakeAuthenticationPlatform::CompleteSignIn(SignInResult result, TaskCompletionSource<void> completion) {
    switch (result.kind) {
        case ResultKind::Success: {
            {
                std::lock_guard lock(mutex_);
                // The counter is raised first, so the first token ends in 1. Renewals share the
                // counter: a sign-in followed by a renewal gives 1, then 2, and no number comes
                // back.
                accessToken_ = "fake-access-token-" + std::to_string(++tokensIssued_);
            }
            // The token is stored before this, so a SignedIn handler can already read the token
            // and the player id.
            SignedIn.Raise();
            completion.TrySetResult();
            break;
        }
        case ResultKind::AuthenticationError:
            completion.TrySetException(std::make_exception_ptr(AuthenticationException(result.message)));
            SignInFailed.Raise(result.message);
            break;
        case ResultKind::RequestError:
            completion.TrySetException(std::make_exception_ptr(RequestFailedException(result.message)));
            SignInFailed.Raise(result.message);
            break;
    }
}

std::optional<std::string> FakeAuthenticationPlatform::PlayerId() const {
    std::lock_guard lock(mutex_);
    // The id is tied to the token: one set through SetPlayerId stays hidden until a token exists.
    if (!accessToken_) return std::nullopt;  // no sign-in yet
    return playerId_;
}

std::optional<std::string> FakeAuthenticationPlatform::AccessToken() const {
    std::lock_guard lock(mutex_);
    return accessToken_;
}

// Answers at once even while calls are held, as it does not go through Answer.
Task<std::string> FakeAuthenticationPlatform::GetAccessTokenAsync(std::optional<std::string> refusedToken) {
    std::string token;
    {
        std::lock_guard lock(mutex_);
        if (!accessToken_) {
            return Task<std::string>::FromException(
                std::make_exception_ptr(RequestFailedException("The player is not signed in.")));
        }
        // With token 1 current, a caller refusing token 1 gets token 2. A second caller that still
        // refuses token 1 then gets token 2 as well, without another renewal.
        if (tokenDue_ || (refusedToken && *refusedToken == *accessToken_)) {
            tokenDue_ = false;
            ++renewals_;
            accessToken_ = "fake-access-token-" + std::to_string(++tokensIssued_);
        }
        token = *accessToken_;
    }
    return Task<std::string>::FromResult(std::move(token));
}

// The old token stays readable through AccessToken until the renewal. A sign-in does not clear the
// mark.
void FakeAuthenticationPlatform::ExpireAccessToken() {
    std::lock_guard lock(mutex_);
    tokenDue_ = true;
}

int FakeAuthenticationPlatform::RenewalCalls() const {
    std::lock_guard lock(mutex_);
    return renewals_;
}

void FakeAuthenticationPlatform::EnqueueSignInResult(ResultKind kind, std::string message) {
    std::lock_guard lock(mutex_);
    script_.push_back({kind, std::move(message)});
}

void FakeAuthenticationPlatform::SetPlayerId(std::string playerId) {
    std::lock_guard lock(mutex_);
    playerId_ = std::move(playerId);
}

// An empty optional acts as signed out for PlayerId and GetAccessTokenAsync. The counts of issued
// tokens and renewals do not change.
void FakeAuthenticationPlatform::SetAccessToken(std::optional<std::string> token) {
    std::lock_guard lock(mutex_);
    accessToken_ = std::move(token);
}

void FakeAuthenticationPlatform::FailInitialize(std::string message) {
    std::lock_guard lock(mutex_);
    initializeFailure_ = std::move(message);
}

int FakeAuthenticationPlatform::InitializeCalls() const {
    std::lock_guard lock(mutex_);
    return initializeCalls_;
}

int FakeAuthenticationPlatform::AnonymousSignInCalls() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(anonymousOptions_.size());
}

std::vector<SignInOptions> FakeAuthenticationPlatform::AnonymousSignInOptions() const {
    std::lock_guard lock(mutex_);
    return anonymousOptions_;
}

std::vector<std::string> FakeAuthenticationPlatform::AuthorizationCodes() const {
    std::lock_guard lock(mutex_);
    return codes_;
}

}  // namespace companion
