#pragma once
// The addresses of the speech service for a region. The region is outside input (it comes with the
// backend configuration), so it may only name a region: letters, digits and hyphens, at most 63 of
// them; anything that could change the host (a dot, a slash, a colon, "@") is refused with
// std::invalid_argument before any address is formed. Pure functions; safe from any thread.

#include <string>
#include <string_view>

#include "adapters/cloudspeech/CloudSpeechOptions.h"

namespace companion {

class CloudSpeechEndpoints {
public:
    static bool IsRegionName(std::string_view region);
    static std::string Synthesis(std::string_view region, const CloudSpeechOptions& options);
    static std::string Recognition(std::string_view region, const CloudSpeechOptions& options);
};

}  // namespace companion
