#pragma once
// Prompt texts of one language inside the backend's application configuration: warm-up questions
// and a description of the companion. The app reads none of them. A plain record: safe to copy;
// share across threads only as an immutable value.

#include <string>

#include "platform/json/Json.h"

namespace companion {

struct PromptConfiguration {
    std::string BotWarmUpQuestions;
    std::string BotDescription;
};
COMPANION_JSON_RECORD(PromptConfiguration, BotWarmUpQuestions, BotDescription)

}  // namespace companion
