#pragma once
// GeoCountry finds the user's country and continent from the device's public IP address, once per
// app start, through an IP-geolocation service, and remembers the last answer in the settings store.
// The configuration request carries both values, so the backend can tailor the configuration to the
// region. The remembered values are there from creation on, so a request built before this start's
// lookup has finished still carries the previous run's values. A failed lookup changes nothing.
//
// Threads: main thread only; UserCountry and Continent may be read at any time relative to the
// lookup.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace companion {

class HttpClient;
class Settings;

class GeoCountry : public Component {
public:
    GeoCountry(HttpClient& http, Settings& settings);

    // The service's JSON answer for the caller's own address; a deployment setting.
    std::string GeolocationEndpoint;

    // The country name as the service gives it; empty until known.
    const std::string& UserCountry() const { return userCountry_; }
    // The area part of the service's time-zone name ("Europe" of "Europe/Bucharest"); empty until known.
    const std::string& Continent() const { return continent_; }

    // The continent of a time-zone name: the part before its first "/", the whole name without one.
    static std::string ContinentOfTimeZone(const std::string& timezone);

protected:
    void Awake() override;

private:
    Routine LookUpCountry();

    HttpClient& http_;
    Settings& settings_;
    std::string userCountry_;
    std::string continent_;
};

}  // namespace companion
