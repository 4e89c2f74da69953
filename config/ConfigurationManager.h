#pragma once
// ConfigurationManager holds what the app runs on: the per-user application configuration sent by
// the app's backend, and the current companion profile.
//
// Configuration: at every signed-in event it downloads the configuration from
// BackendServerUrl + "/ApplicationState", with the access token as bearer credential and the
// user's country and continent as query values, in up to three attempts half a second of game time
// apart. A configuration that arrives is kept (replacing an earlier one), the ready flag is set for
// good and OnApplicationServerConfigurationReady is raised. Three failures log one error line and
// leave everything as it was. Until a first configuration has arrived the app cannot start (the
// wizard waits on its loading screen), so a download that ends without one is started again by
// itself after a pause of 1 s, doubling up to 30 s, and asks the connectivity monitor for a probe:
// an offline device shows the no-connection panel, and when a probe finds the network back after
// one that found it gone (the panel's Retry, for one) the download starts at once. A signed-in
// event in the pause replaces the waiting retry. Once a configuration is stored, a failed download
// is not repeated: the stored one serves.
//
// Profile: SetPlayerBotConfiguration makes the caller's record the current profile (shared, not
// copied), derives the trait list, marks the profile ready and raises OnBotConfigurationChangedEvent.
// ClearPlayerBotConfiguration forgets the profile and raises nothing. A record handed over is never
// changed again: whoever edits the profile edits a copy and sets that (the wizard does so on each
// save), so a reader on another thread holds a whole profile, the old one or the new one.
//
// Threads: the signed-in handler, the download, the setters and both events run on the main
// thread, and subscribers run there, in subscription order. The read-only properties may be read
// from any thread (a conversation turn reads them on a worker): the records are handed out as
// shared pointers. BackendServerUrl is set by the composition root before the first frame and only
// read afterwards.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "config/PlayerBotConfiguration.h"
#include "config/ResponseApplicationState.h"
#include "platform/async/Event.h"
#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/RoutineHandle.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class CheckInternetConnectionService;
class GeoCountry;
class HttpClient;
class UserAutheticationService;

using OnConfigurationLoaded = std::function<void()>;

class ConfigurationManager : public Component {
public:
    explicit ConfigurationManager(HttpClient& http);

    // The backend's HTTPS origin (scheme and host, no trailing slash); a deployment setting.
    static inline std::string BackendServerUrl;

    // Raised each time a configuration has been downloaded and stored.
    Event<> OnApplicationServerConfigurationReady;
    // Raised each time a profile is set.
    Event<> OnBotConfigurationChangedEvent;
    SceneRef<companion::UserAutheticationService> UserAutheticationService;
    SceneRef<companion::GeoCountry> GeoCountry;
    // Optional: probed after a failed download; see above.
    SceneRef<companion::CheckInternetConnectionService> CheckInternetConnectionService;

    // The pause before a failed download is started again: the first, and the longest.
    static constexpr double FirstRetryDelay = 1.0;
    static constexpr double MaximumRetryDelay = 30.0;

    // True once a configuration has been stored; never false again.
    bool ApplicationServerConfigurationReady() const { return applicationServerConfigurationReady_.load(); }
    // The last configuration received; null before the first.
    std::shared_ptr<const ResponseApplicationState> ApplicationServerConfiguration() const;

    // True once a profile has been set; a clear leaves it true.
    bool BotConfigurationReady() const { return botConfigurationReady_.load(); }
    // The current profile, the very record given to SetPlayerBotConfiguration; null when none.
    std::shared_ptr<const companion::PlayerBotConfiguration> PlayerBotConfiguration() const;
    // The chosen traits joined by ", ", as of the last set.
    std::string BotTraitsString() const;

    // Throws std::invalid_argument for a null profile.
    void SetPlayerBotConfiguration(std::shared_ptr<const companion::PlayerBotConfiguration> profile);
    void ClearPlayerBotConfiguration();

    // Starts one download (up to three attempts). Each attempt asks the sign-in service for a fresh
    // token; the token given here is used only when there is no sign-in service.
    void DownloadApplicationConfiguration(std::string accessToken);

    // The trait list of a profile: the localized traits, or the English ones when the localized
    // list is present but empty, each followed by ", " and the last separator cut.
    static std::string BuildBotTraitsString(const companion::PlayerBotConfiguration& profile);

protected:
    void Awake() override;

private:
    Routine DownloadRoutine(std::string accessToken);
    // After a download that ended without any configuration.
    void ScheduleRetry(std::string accessToken);
    Routine RetryAfter(double seconds, std::string accessToken);
    void OnConnectivityAnswer(bool connected);

    HttpClient& http_;
    std::atomic<bool> applicationServerConfigurationReady_{false};
    std::atomic<bool> botConfigurationReady_{false};
    mutable std::mutex mutex_;
    std::shared_ptr<const ResponseApplicationState> applicationServerConfiguration_;   // guarded by mutex_
    std::shared_ptr<const companion::PlayerBotConfiguration> _playerBotConfiguration;  // guarded by mutex_
    std::string botTraitsString_;                                                      // guarded by mutex_
    // Main thread only.
    RoutineHandle retry_;
    std::string retryToken_;
    int failedDownloads_ = 0;
    bool offlineSinceFailure_ = false;
    Subscription signedInSubscription_;
    Subscription connectivitySubscription_;
    Subscription readyLogSubscription_;
    Subscription profileLogSubscription_;
};

}  // namespace companion
