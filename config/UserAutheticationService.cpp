#include "config/UserAutheticationService.h"

#include <exception>
#include <utility>

#include "config/CheckInternetConnectionService.h"
#include "platform/async/MainThread.h"
#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Button.h"
#include "platform/log/Log.h"
#include "platform/services/AuthenticationErrors.h"
#include "platform/services/AuthenticationPlatform.h"
#include "platform/services/GameServicesSignIn.h"

namespace companion {

namespace {

constexpr const char* kHasLoggedInBeforeKey = "HasLoggedInBefore";
// The platform refuses further attempts for a while; probing and retrying would only prolong that.
constexpr const char* kRateLimitMessage = "Rate limit has been exceeded";
constexpr float kInternetCheckInterval = 1.0f;

const char* StatusName(SignInStatus status) {
    switch (status) {
        case SignInStatus::Success:
            return "Success";
        case SignInStatus::Canceled:
            return "Canceled";
        case SignInStatus::InternalError:
            return "InternalError";
        case SignInStatus::NotAvailable:
            return "NotAvailable";
    }
    return "Unknown";
}

}  // namespace

UserAutheticationService::UserAutheticationService(AuthenticationPlatform& platform, GameServicesSignIn& gameServices,
                                                   Settings& settings)
    : platform_(platform), gameServices_(gameServices), settings_(settings) {}

std::optional<std::string> UserAutheticationService::AccessToken() const { return platform_.AccessToken(); }

Task<std::string> UserAutheticationService::GetAccessTokenAsync(std::optional<std::string> refusedToken) {
    return platform_.GetAccessTokenAsync(std::move(refusedToken));
}

void UserAutheticationService::Awake() {
    gameServices_.Activate();
    if (LoginScreen != nullptr) {
        if (auto* button = LoginScreen->GetComponentInChildren<Button>()) {
            loginClickSubscription_ =
                button->onClick.Subscribe(Bind(this, &UserAutheticationService::ManualLoginGooglePlayGames));
        }
    }
    StartRoutine(InitializePlatform());
}

void UserAutheticationService::OnEnable() {
    if (firstEnableDone_) return;
    firstEnableDone_ = true;
    SetupEvents();
    AttemptUserAuthentication();
}

void UserAutheticationService::OnDisable() {
    // Disabling stopped the initialisation routine; the next attempt starts it again.
    initializing_ = false;
}

Routine UserAutheticationService::InitializePlatform() {
    initializing_ = true;
    try {
        auto initialization = platform_.InitializeAsync();
        co_await initialization;
        initialized_ = true;
    } catch (const std::exception&) {
        // The next sign-in attempt initialises again; its own failure drives the retry.
        Log::Exception(std::current_exception());
    }
    initializing_ = false;
}

void UserAutheticationService::SetupEvents() {
    COMPANION_ASSERT_MAIN_THREAD();
    if (eventsSetUp_) return;
    eventsSetUp_ = true;
    signedInSubscription_ = platform_.SignedIn.Subscribe(Bind(this, &UserAutheticationService::OnSignedIn));
    signInFailedSubscription_ = platform_.SignInFailed.Subscribe(Bind(this, &UserAutheticationService::OnSignInFailed));
    // A signed-out or expired player changes nothing here: AccessToken gives whatever the platform
    // holds then.
    signedOutSubscription_ = platform_.SignedOut.Subscribe([] {});
    expiredSubscription_ = platform_.Expired.Subscribe([] {});
}

void UserAutheticationService::OnSignedIn() {
    probeDeferred_ = false;
    Log::App("PlayerID: " + platform_.PlayerId().value_or(""));
    OnAuthenticationSuccededEvent.Raise();
}

void UserAutheticationService::OnSignInFailed(const std::string& message) {
    if (message == kRateLimitMessage) return;
    // A failure within a second of the last probe waits for the next slot rather than being lost:
    // dropped, nothing would ever sign in again (an offline start fails within its first second).
    if (!TakeInternetCheckSlot()) {
        probeDeferred_ = true;
        return;
    }
    StartInternetCheck(true);
}

void UserAutheticationService::Update() {
    if (!probeDeferred_ || !TakeInternetCheckSlot()) return;
    probeDeferred_ = false;
    StartInternetCheck(true);
}

bool UserAutheticationService::TakeInternetCheckSlot() {
    const auto now = static_cast<float>(GetTime().RealtimeSinceStartup());
    if (now - LastInternetCheckTime <= kInternetCheckInterval) return false;
    LastInternetCheckTime = now;
    return true;
}

void UserAutheticationService::StartInternetCheck(bool retryWhenConnected) {
    if (CheckInternetConnectionService == nullptr) return;
    // One subscription is enough however many failures led here: the answer starts one new attempt.
    if (retryWhenConnected && !connectivitySubscription_) {
        connectivitySubscription_ = CheckInternetConnectionService->OnCheckInternetConnectionEvent.Subscribe(
            Bind(this, &UserAutheticationService::OnCheckInternetConnectionUpdate));
    }
    CheckInternetConnectionService->StartCheckInternetConnection();
}

void UserAutheticationService::OnCheckInternetConnectionUpdate(bool isConnected) {
    if (!isConnected) return;
    connectivitySubscription_.Reset();
    AttemptUserAuthentication();
}

void UserAutheticationService::AttemptUserAuthentication() {
    COMPANION_ASSERT_MAIN_THREAD();
    StartRoutine(SignInAnonymously());
}

Routine UserAutheticationService::SignInAnonymously() {
    if (!initialized_ && initializing_) co_await WaitUntil{[this] { return !initializing_; }};
    if (!initialized_) co_await InitializePlatform();
    auto attempt = AnonymousSignInAsync();
    // The outcome arrives through the platform's notifications; only a fault escapes from here.
    co_await attempt;
}

Task<bool> UserAutheticationService::AnonymousSignInAsync() {
    // The component may be gone when this resumes; the platform is not.
    AuthenticationPlatform& platform = platform_;
    try {
        co_await platform.SignInAnonymouslyAsync(SignInOptions{.CreateAccount = true});
    } catch (const AuthenticationException&) {
        co_return false;
    } catch (const RequestFailedException&) {
        co_return false;
    }
    Log::App("PlayerID: " + platform.PlayerId().value_or(""));
    co_return true;
}

void UserAutheticationService::LoginGooglePlayGames() {
    COMPANION_ASSERT_MAIN_THREAD();
    if (settings_.HasKey(kHasLoggedInBeforeKey)) {
        SilentLoginGooglePlayGames();
    } else {
        ShowLoginScreen(true);
    }
}

void UserAutheticationService::SilentLoginGooglePlayGames() {
    gameServices_.Authenticate(Bind(this, [](UserAutheticationService& self, SignInStatus status) {
        if (status == SignInStatus::Success) {
            self.OnGooglePlayLoginSuccess();
            return;
        }
        Log::App(std::string("Google Play Games silent sign-in: ") + StatusName(status));
        self.ShowLoginScreen(true);
    }));
}

void UserAutheticationService::ManualLoginGooglePlayGames() {
    ShowLoginScreen(false);
    gameServices_.ManuallyAuthenticate(Bind(this, [](UserAutheticationService& self, SignInStatus status) {
        if (status == SignInStatus::Success) {
            self.OnGooglePlayLoginSuccess();
            return;
        }
        self.ShowLoginScreen(true);
        // This probe only shows or hides the no-connection panel; the user retries with the panel.
        if (self.TakeInternetCheckSlot()) self.StartInternetCheck(false);
    }));
}

void UserAutheticationService::OnGooglePlayLoginSuccess() {
    try {
        settings_.SetInt(kHasLoggedInBeforeKey, 1);
    } catch (const std::exception&) {
        // Only the next start's choice of the silent path depends on it; the sign-in goes on.
        Log::Exception(std::current_exception());
    }
    ShowLoginScreen(false);
    gameServices_.RequestServerSideAccess(true, Bind(this, [](UserAutheticationService& self, std::string code) {
                                              if (code.empty()) {
                                                  Log::App("Google Play Games gave no server authorization code");
                                                  return;
                                              }
                                              self.GooglePlayGamesSignInAsync(std::move(code)).Forget();
                                          }));
}

Task<void> UserAutheticationService::GooglePlayGamesSignInAsync(std::string authorizationCode) {
    AuthenticationPlatform& platform = platform_;
    try {
        co_await platform.SignInWithGooglePlayGamesAsync(std::move(authorizationCode));
    } catch (const AuthenticationException&) {
    } catch (const RequestFailedException&) {}
}

void UserAutheticationService::ShowLoginScreen(bool show) {
    if (LoginScreen != nullptr) LoginScreen->SetActive(show);
}

}  // namespace companion
