#pragma once
// The chat model parameters inside the backend's application configuration. The app reads none of
// them; they travel so that a client can show what the backend talks to. A plain record: no
// behaviour, safe to copy; share across threads only as an immutable value.

#include <cstdint>
#include <string>

#include "platform/json/Json.h"

namespace companion {

struct OpenAiConfiguration {
    std::string OpenAiModel;
    std::int32_t OpenAiMaxTokens = 0;
    float OpenAiTemperature = 0.0f;
    std::string OpenAiKey;
};
COMPANION_JSON_RECORD(OpenAiConfiguration, OpenAiModel, OpenAiMaxTokens, OpenAiTemperature, OpenAiKey)

}  // namespace companion
