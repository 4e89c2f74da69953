/*
 * Restores the last known country and continent from settings, then refreshes them through one
 * HTTP request run as a coroutine. The answer must pass three checks in turn: HTTP success,
 * readable JSON and a "success" status. Failing one logs and ends the routine before fields or
 * settings change.
 */
#include "config/GeoCountry.h"

#include <exception>

#include "config/GeoData.h"
#include "platform/engine/Settings.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"

namespace companion {

namespace {
constexpr const char* kUserCountryKey = "UserCountry";
constexpr const char* kContinentKey = "Continent";
}  // namespace

GeoCountry::GeoCountry(HttpClient& http, Settings& settings) : http_(http), settings_(settings) {}

// Without a slash, find gives npos and substr keeps the whole text: "Europe/Bucharest" yields
// "Europe", "UTC" stays "UTC".
std::string GeoCountry::ContinentOfTimeZone(const std::string& timezone) {
    return timezone.substr(0, timezone.find('/'));
}

// Stored values load before the routine starts; loaded later, they could overwrite a fresh answer.
void GeoCountry::Awake() {
    userCountry_ = settings_.GetString(kUserCountryKey, "");
    continent_ = settings_.GetString(kContinentKey, "");
    StartRoutine(LookUpCountry());
}

Routine GeoCountry::LookUpCountry() {
    HttpRequest request;
    request.method = "GET";
    request.url = GeolocationEndpoint;
    request.headers = {{"Content-Type", "application/json"}, {"accept", "text/plain"}};

    // Declared outside the try because parsing and the status log need the text after the response
    // reference has gone out of scope.
    std::string body;
    try {
        auto exchange = http_.Send(std::move(request));
        const HttpResponse& response = co_await exchange;
        if (!response.IsSuccess()) {
            Log::Info(response.StatusText());
            co_return;
        }
        body = response.body;
    } catch (const std::exception& error) {
        Log::Info(error.what());
        co_return;
    }

    GeoData data;
    try {
        data = Json::Read<GeoData>(body);
    } catch (const std::exception&) {
        Log::Error("Could not get geo data");
        co_return;
    }
    if (data.status != "success") {
        Log::Info("Unsuccessful geo data request: " + body);
        co_return;
    }

    userCountry_ = data.country;
    continent_ = ContinentOfTimeZone(data.timezone);
    Log::Info("User's Country: \"" + data.country + "\"; IPAdress: \"" + data.query + "\"");
    settings_.SetString(kUserCountryKey, userCountry_);
    settings_.SetString(kContinentKey, continent_);
}

}  // namespace companion
