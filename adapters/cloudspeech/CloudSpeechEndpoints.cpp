/*
 * Builds the two service addresses, for speech out and speech in, by joining a host part and a
 * fixed path; both go through Host, which checks the region before it forms anything.
 */
#include "adapters/cloudspeech/CloudSpeechEndpoints.h"

#include <stdexcept>

namespace companion {

namespace {

std::string Host(std::string_view region, std::string_view service, const CloudSpeechOptions& options) {
    if (!CloudSpeechEndpoints::IsRegionName(region)) {
        throw std::invalid_argument("The speech region '" + std::string(region) +
                                    "' is not a region name (letters, digits and hyphens only).");
    }
    if (!options.BaseUrl.empty()) return options.BaseUrl;
    return "https://" + std::string(region) + "." + std::string(service) + ".speech.microsoft.com";
}

}  // namespace

// 63 is the longest label DNS allows. Plain ASCII ranges keep the check independent of the locale.
bool CloudSpeechEndpoints::IsRegionName(std::string_view region) {
    if (region.empty() || region.size() > 63 || region.front() == '-' || region.back() == '-') return false;
    for (const char c : region) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '-') return false;
    }
    return true;
}

std::string CloudSpeechEndpoints::Synthesis(std::string_view region, const CloudSpeechOptions& options) {
    return Host(region, "tts", options) + "/cognitiveservices/v1";
}

std::string CloudSpeechEndpoints::Recognition(std::string_view region, const CloudSpeechOptions& options) {
    return Host(region, "stt", options) + "/speech/recognition/conversation/cognitiveservices/v1";
}

}  // namespace companion
