#include "adapters/backend_client/BackendAuthenticationPlatform.h"

#include <exception>
#include <utility>

#include "platform/async/MainThread.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/services/AuthenticationErrors.h"

namespace companion {

namespace {

using Alive = std::weak_ptr<BackendAuthenticationPlatform*>;

// Runs fn on the main thread while the platform lives. Off the main thread the platform is not
// touched at all: the check happens on the main thread, where the platform is destroyed.
void OnMainThread(Alive alive, std::function<void(BackendAuthenticationPlatform&)> fn) {
    auto run = [alive = std::move(alive), fn = std::move(fn)] {
        if (auto platform = alive.lock()) fn(**platform);
    };
    if (MainThread::IsCurrent()) {
        run();
    } else {
        MainThread::Post(std::move(run));
    }
}

}  // namespace

BackendAuthenticationPlatform::BackendAuthenticationPlatform(std::shared_ptr<BackendSession> session)
    : session_(std::move(session)), alive_(std::make_shared<BackendAuthenticationPlatform*>(this)) {
    session_->SetExpiredCallback([alive = Alive(alive_)] {
        OnMainThread(alive, [](BackendAuthenticationPlatform& platform) { platform.Expired.Raise(); });
    });
}

BackendAuthenticationPlatform::~BackendAuthenticationPlatform() { session_->SetExpiredCallback({}); }

Task<void> BackendAuthenticationPlatform::InitializeAsync() {
    try {
        session_->LoadStoredSession();
    } catch (...) {
        return Task<void>::FromException(std::current_exception());
    }
    return Task<void>::FromResult();
}

Task<void> BackendAuthenticationPlatform::SignInAnonymouslyAsync(SignInOptions options) {
    return Run(session_->SignInAnonymously(options.CreateAccount));
}

Task<void> BackendAuthenticationPlatform::SignInWithGooglePlayGamesAsync(std::string authorizationCode) {
    return Run(session_->SignInWithCode(std::move(authorizationCode)));
}

// The sign-in's work completes the caller's task itself, so that a failure's notification can
// follow the failed task, as the interface promises. After its suspension it reaches the platform
// only through OnMainThread.
Task<void> BackendAuthenticationPlatform::Run(Task<void> signIn) {
    TaskCompletionSource<void> completion;
    auto task = completion.GetTask();
    [](Task<void> work, TaskCompletionSource<void> completion, Alive alive) -> Task<void> {
        std::exception_ptr error;
        std::optional<std::string> message;
        try {
            co_await std::move(work);
        } catch (const AuthenticationException& failure) {
            error = std::current_exception();
            message = failure.what();
        } catch (const RequestFailedException& failure) {
            error = std::current_exception();
            message = failure.what();
        } catch (...) {
            // A fault, not a refused sign-in: the caller sees it; no notification.
            error = std::current_exception();
        }
        if (!error) {
            OnMainThread(alive, [](BackendAuthenticationPlatform& platform) { platform.SignedIn.Raise(); });
            completion.SetResult();
            co_return;
        }
        completion.SetException(error);
        if (message) {
            OnMainThread(alive, [message = *message](BackendAuthenticationPlatform& platform) {
                platform.SignInFailed.Raise(message);
            });
        }
    }(std::move(signIn), completion, alive_)
                                                                                   .Forget();
    return task;
}

std::optional<std::string> BackendAuthenticationPlatform::PlayerId() const { return session_->PlayerId(); }

std::optional<std::string> BackendAuthenticationPlatform::AccessToken() const { return session_->AccessToken(); }

Task<std::string> BackendAuthenticationPlatform::GetAccessTokenAsync(std::optional<std::string> refusedToken) {
    return session_->FreshAccessToken(std::move(refusedToken));
}

}  // namespace companion
