/*
 * Downloads the application configuration in main-thread routines and keeps it, with the current
 * profile and its trait string, behind one mutex for readers on other threads. A signed-in event
 * starts DownloadRoutine, which ends either by storing the record, setting the flag and raising
 * the event, or in ScheduleRetry. From there RetryAfter starts the next download when its pause
 * runs out, unless OnConnectivityAnswer or a new DownloadApplicationConfiguration call cuts the
 * pause short. The setters follow one order throughout: data under the lock, then the ready flag,
 * then the event with the lock released.
 */
#include "config/ConfigurationManager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "config/CheckInternetConnectionService.h"
#include "config/GeoCountry.h"
#include "config/UserAutheticationService.h"
#include "platform/async/MainThread.h"
#include "platform/engine/Bind.h"
#include "platform/engine/WaitForSeconds.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"

namespace companion {

namespace {

constexpr int kAttemptLimit = 3;
// Game seconds. The pause also follows the last attempt, so three failures spend 1.5 s here before
// ScheduleRetry adds its own delay.
constexpr double kPauseAfterFailedAttempt = 0.5;
// The backend expects this spelling for an unknown region.
constexpr const char* kUnknownRegion = "Unkown";
constexpr const char* kTraitSeparator = ", ";

}  // namespace

ConfigurationManager::ConfigurationManager(HttpClient& http) : http_(http) {}

void ConfigurationManager::Awake() {
    // Both services are optional. Without a sign-in service no download starts by itself; someone
    // has to call DownloadApplicationConfiguration.
    if (UserAutheticationService != nullptr) {
        signedInSubscription_ = UserAutheticationService->OnAuthenticationSuccededEvent.Subscribe(
            Bind(this, [](ConfigurationManager& self) {
                self.DownloadApplicationConfiguration(self.UserAutheticationService->AccessToken().value_or(""));
            }));
    }
    if (CheckInternetConnectionService != nullptr) {
        connectivitySubscription_ = CheckInternetConnectionService->OnCheckInternetConnectionEvent.Subscribe(
            Bind(this, &ConfigurationManager::OnConnectivityAnswer));
    }
    readyLogSubscription_ =
        OnApplicationServerConfigurationReady.Subscribe([] { Log::Info("OnApplicationConfigurationReady"); });
    profileLogSubscription_ =
        OnBotConfigurationChangedEvent.Subscribe([] { Log::Info("OnBotConfigurationChangedEvent"); });
}

std::shared_ptr<const ResponseApplicationState> ConfigurationManager::ApplicationServerConfiguration() const {
    std::lock_guard lock(mutex_);
    // Copying the pointer under the lock lets the caller keep its record alive even if a later
    // download replaces it.
    return applicationServerConfiguration_;
}

std::shared_ptr<const PlayerBotConfiguration> ConfigurationManager::PlayerBotConfiguration() const {
    std::lock_guard lock(mutex_);
    return _playerBotConfiguration;
}

std::string ConfigurationManager::BotTraitsString() const {
    std::lock_guard lock(mutex_);
    return botTraitsString_;
}

std::string ConfigurationManager::BuildBotTraitsString(const companion::PlayerBotConfiguration& profile) {
    const auto& localized = profile.ChoosenBotTraits_loc;
    // An absent localized list is chosen as it is and gives an empty string, even when English
    // traits exist; only a list that is present and empty falls back to them.
    const auto& chosen = localized && localized->empty() ? profile.ChoosenBotTraits : localized;
    std::string traits;
    if (!chosen) return traits;
    for (const auto& trait : *chosen) {
        traits += trait;
        traits += kTraitSeparator;
    }
    // "kind" and "funny" have built "kind, funny, ", which is cut to "kind, funny". The guard
    // matters: with no traits rfind finds nothing, and erase would throw std::out_of_range.
    if (!traits.empty()) traits.erase(traits.rfind(kTraitSeparator));
    return traits;
}

void ConfigurationManager::SetPlayerBotConfiguration(std::shared_ptr<const companion::PlayerBotConfiguration> profile) {
    COMPANION_ASSERT_MAIN_THREAD();
    if (!profile) throw std::invalid_argument("SetPlayerBotConfiguration needs a profile");
    // Built before the lock, while profile is still ours to read; if this throws, the old profile
    // and traits stay untouched.
    std::string traits = BuildBotTraitsString(*profile);
    {
        std::lock_guard lock(mutex_);
        _playerBotConfiguration = std::move(profile);
        botTraitsString_ = std::move(traits);
    }
    botConfigurationReady_.store(true);
    // Raised after the lock is released, because a subscriber that reads the profile takes the
    // same non-recursive mutex and would deadlock.
    OnBotConfigurationChangedEvent.Raise();
}

void ConfigurationManager::ClearPlayerBotConfiguration() {
    COMPANION_ASSERT_MAIN_THREAD();
    std::lock_guard lock(mutex_);
    // The trait string is left alone, so BotTraitsString still answers for the profile just
    // cleared.
    _playerBotConfiguration.reset();
}

void ConfigurationManager::DownloadApplicationConfiguration(std::string accessToken) {
    COMPANION_ASSERT_MAIN_THREAD();
    // retry_ refers only to a pause in waiting, never to a download in progress, which this call
    // does not stop.
    if (IsRoutineRunning(retry_)) StopRoutine(retry_);
    retry_ = {};
    StartRoutine(DownloadRoutine(std::move(accessToken)));
}

void ConfigurationManager::ScheduleRetry(std::string accessToken) {
    if (ApplicationServerConfigurationReady()) return;
    if (IsRoutineRunning(retry_)) StopRoutine(retry_);
    ++failedDownloads_;
    // Successive failures wait 1, 2, 4, 8, 16 and then 30 s, the sixth being 32 cut to the
    // maximum. The inner limit keeps the exponent bounded however long the failures go on.
    const double delay =
        std::min(MaximumRetryDelay, FirstRetryDelay * std::pow(2.0, std::min(failedDownloads_ - 1, 16)));
    Log::App("ApplicationState: trying again in " + std::to_string(static_cast<int>(delay)) + " s");
    // Kept apart from the routine's own copy, so that OnConnectivityAnswer can restart the
    // download after stopping the pause.
    retryToken_ = accessToken;
    // Must be set before the probe below is requested: OnConnectivityAnswer disregards answers
    // while no retry is waiting.
    retry_ = StartRoutine(RetryAfter(delay, std::move(accessToken)));
    // Offline, the probe puts up the no-connection panel, whose Retry is then the user's way on.
    if (CheckInternetConnectionService != nullptr) CheckInternetConnectionService->StartCheckInternetConnection();
}

Routine ConfigurationManager::RetryAfter(double seconds, std::string accessToken) {
    co_await WaitForSeconds{seconds};
    // This routine is the retry in waiting; it ends here rather than be stopped from inside itself.
    retry_ = {};
    StartRoutine(DownloadRoutine(std::move(accessToken)));
}

void ConfigurationManager::OnConnectivityAnswer(bool connected) {
    // With no pause to shorten, the answer only clears the offline mark.
    if (!IsRoutineRunning(retry_)) {
        offlineSinceFailure_ = false;
        return;
    }
    if (!connected) {
        offlineSinceFailure_ = true;
        return;
    }
    // A connected answer right after the failure says only that the backend itself failed: the
    // pause stands. After an offline one, the network is back and the pause would only delay.
    if (!offlineSinceFailure_) return;
    offlineSinceFailure_ = false;
    // Stops the waiting pause as well. The failure count stays, so another failure continues the
    // longer delays.
    DownloadApplicationConfiguration(retryToken_);
}

Routine ConfigurationManager::DownloadRoutine(std::string accessToken) {
    int attempt = 0;
    bool success = false;
    std::string body;
    std::string errorText;
    do {
        // Read again on each attempt, so a location that becomes known during the pauses is still
        // used.
        std::string country = GeoCountry != nullptr ? GeoCountry->UserCountry() : std::string();
        std::string continent = GeoCountry != nullptr ? GeoCountry->Continent() : std::string();
        // The two values go as a pair: a known country with an empty continent sends the unknown
        // marker for both.
        if (country.empty() || continent.empty()) {
            country = kUnknownRegion;
            continent = kUnknownRegion;
        }
        // Each attempt sends a fresh token (the one of the signed-in event may have expired since),
        // and a 401 renews it once and sends the attempt again.
        std::optional<std::string> refusedToken;
        try {
            // The second send happens only after a 401, so one download makes at most 3 x 2 = 6
            // requests.
            for (int send = 0; send < 2; ++send) {
                std::string token = accessToken;
                if (UserAutheticationService != nullptr) {
                    auto fresh = UserAutheticationService->GetAccessTokenAsync(refusedToken);
                    // A routine's await always resumes a frame later; a token at hand costs none.
                    if (fresh.IsReady()) {
                        token = std::move(fresh).Get();
                    } else {
                        token = co_await std::move(fresh);
                    }
                }
                HttpRequest request;
                request.method = "GET";
                request.url = BackendServerUrl + "/ApplicationState";
                // Unencoded: the HTTP layer percent-encodes each value, so a country such as "Bosnia &
                // Herzegovina" stays one value.
                request.query = {{"country", country}, {"continent", continent}};
                request.headers = {{"Content-Type", "application/json"},
                                   {"accept", "text/plain"},
                                   {"Authorization", "bearer " + token}};
                auto exchange = http_.Send(std::move(request));
                const HttpResponse& response = co_await exchange;
                if (response.IsSuccess()) {
                    success = true;
                    body = response.body;
                    // Leaves only the send loop; the outer loop then ends because success is set.
                    break;
                }
                errorText = response.StatusText();
                // Any other status ends this attempt, as does a 401 without a sign-in service to
                // renew the token.
                if (response.status != 401 || UserAutheticationService == nullptr) break;
                refusedToken = std::move(token);
            }
        } catch (const std::exception& error) {
            // A failed token request or transport error lands here and counts as one failed
            // attempt.
            errorText = error.what();
        }
        // Placed after the try block because C++ does not allow co_await inside a catch handler.
        if (!success) co_await WaitForSeconds{kPauseAfterFailedAttempt};
        ++attempt;
    } while (attempt < kAttemptLimit && !success);

    if (!success) {
        Log::Error("get ApplicationState failed:" + errorText);
        ScheduleRetry(std::move(accessToken));
        co_return;
    }

    std::shared_ptr<const ResponseApplicationState> configuration;
    // A successful response whose body cannot be read counts as a failed download: the remaining
    // attempts are not used, and ScheduleRetry decides what follows.
    try {
        configuration = std::make_shared<const ResponseApplicationState>(Json::Read<ResponseApplicationState>(body));
    } catch (const std::exception& error) {
        Log::Error(error.what());
        ScheduleRetry(std::move(accessToken));
        co_return;
    }
    failedDownloads_ = 0;
    offlineSinceFailure_ = false;
    // The record goes in before the flag, so a reader on another thread that sees the flag also
    // finds the record.
    {
        std::lock_guard lock(mutex_);
        applicationServerConfiguration_ = std::move(configuration);
    }
    applicationServerConfigurationReady_.store(true);
    // Raised with the mutex free, since handlers may call ApplicationServerConfiguration, which
    // locks it.
    OnApplicationServerConfigurationReady.Raise();
}

}  // namespace companion
