#pragma once
// UserAutheticationService signs the player in to the sign-in platform and announces every
// successful sign-in with OnAuthenticationSuccededEvent, the starting signal of the app: on it the
// configuration is downloaded and the cloud store becomes ready. It also hands out the platform's
// current access token, the bearer credential for the app's backend.
//
// At first enable the player is signed in anonymously (the platform creates an account when there
// is none), once the platform's initialisation, started at creation, has finished. A failed sign-in
// asks the connectivity monitor for a probe (at most once per second of real time, never for a
// rate-limit refusal) and signs in again when the network is reported back. A second path signs in
// with a Google Play Games account, silently when the user has done so before, otherwise through the
// sign-in panel; it is not part of the start-up.
//
// Secrets: neither the access token nor the authorization code is ever logged or shown.
//
// Threads: main thread only. The platform's notifications and the game-services callbacks arrive on
// the main thread, and awaited steps resume there. AccessToken and GetAccessTokenAsync may be used from any thread.

#include <functional>
#include <optional>
#include <string>

#include "platform/async/Event.h"
#include "platform/async/Subscription.h"
#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class AuthenticationPlatform;
class Button;
class CheckInternetConnectionService;
class GameServicesSignIn;
class SceneObject;
class Settings;

using UserAuthenticationDelegate = std::function<void()>;

class UserAutheticationService : public Component {
public:
    UserAutheticationService(AuthenticationPlatform& platform, GameServicesSignIn& gameServices, Settings& settings);

    // Raised on each signed-in notification of the platform.
    Event<> OnAuthenticationSuccededEvent;
    SceneRef<companion::CheckInternetConnectionService> CheckInternetConnectionService;
    // The Google Play Games sign-in panel, an object holding one button.
    SceneRef<SceneObject> LoginScreen;
    // Seconds of real time since the app started at which this service last started a probe after
    // a failure.
    float LastInternetCheckTime = 0.0f;

    // The platform's current access token of the signed-in player; absent before the first sign-in.
    std::optional<std::string> AccessToken() const;
    // The token for one authorized request to the backend, renewed by the platform when due or when
    // refusedToken is the one it holds (after a 401). Every authorized request takes its token here,
    // so a token that expires mid-run never stops the app. Any thread.
    Task<std::string> GetAccessTokenAsync(std::optional<std::string> refusedToken = std::nullopt);

    // Subscribes to the platform's four sign-in notifications (once; later calls do nothing).
    void SetupEvents();
    // One anonymous sign-in attempt, fire-and-forget: success and failure come back through the
    // platform's notifications.
    void AttemptUserAuthentication();
    // True when the platform completed an anonymous sign-in; false when it reported an
    // authentication or request error. Any other error fails the task.
    Task<bool> AnonymousSignInAsync();
    void OnCheckInternetConnectionUpdate(bool isConnected);

    void LoginGooglePlayGames();
    void SilentLoginGooglePlayGames();
    void ManualLoginGooglePlayGames();
    void OnGooglePlayLoginSuccess();
    // Signs in to the platform with a one-time Google Play Games server authorization code.
    Task<void> GooglePlayGamesSignInAsync(std::string authorizationCode);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Starts the probe a sign-in failure within the one-second throttle asked for, once it allows.
    void Update() override;

private:
    Routine InitializePlatform();
    Routine SignInAnonymously();
    void OnSignedIn();
    void OnSignInFailed(const std::string& message);
    // True, and the time stamp moved to now, when more than a second has passed since the last probe.
    bool TakeInternetCheckSlot();
    void StartInternetCheck(bool retryWhenConnected);
    void ShowLoginScreen(bool show);

    AuthenticationPlatform& platform_;
    GameServicesSignIn& gameServices_;
    Settings& settings_;
    bool firstEnableDone_ = false;
    bool eventsSetUp_ = false;
    bool initializing_ = false;
    bool initialized_ = false;
    bool probeDeferred_ = false;
    Subscription loginClickSubscription_;
    Subscription signedInSubscription_;
    Subscription signInFailedSubscription_;
    Subscription signedOutSubscription_;
    Subscription expiredSubscription_;
    // Active while OnCheckInternetConnectionUpdate waits for a probe's answer.
    Subscription connectivitySubscription_;
};

}  // namespace companion
