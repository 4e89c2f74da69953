#pragma once
// The answer of the IP-geolocation service as GeoCountry reads it: whether the lookup worked, the
// country, the looked-up address and the time-zone name whose area part is the continent. Members
// the service adds beyond these are ignored. A plain record: no behaviour, no thread rules beyond
// those of a value.

#include <string>

#include "platform/json/Json.h"

namespace companion {

struct GeoData {
    // "success" when the service found the address; anything else is a failure.
    std::string status;
    std::string country;
    std::string countryCode;
    std::string query;
    // Of the form area/location, such as "Europe/Bucharest"; some services answer a bare "UTC".
    std::string timezone;
};
COMPANION_JSON_RECORD(GeoData, status, country, countryCode, query, timezone)

}  // namespace companion
