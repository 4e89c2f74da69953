#pragma once
// The speech service's credentials inside the backend's application configuration: the region and
// the subscription key the recognizer and synthesizer are created from. The key is a secret: held in
// memory only, never logged or shown. A plain record: safe to copy; share across threads only as an
// immutable value.

#include <string>

#include "platform/json/Json.h"

namespace companion {

struct CognitiveConfiguration {
    std::string CognitiveRegion;
    std::string CognitiveApiKey;
};
COMPANION_JSON_RECORD(CognitiveConfiguration, CognitiveRegion, CognitiveApiKey)

}  // namespace companion
