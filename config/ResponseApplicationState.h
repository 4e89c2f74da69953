#pragma once
// The application configuration the backend sends to a signed-in player: the chat model
// parameters, the speech service's credentials, prompt texts per language, the chat prompts and
// quotable characters per language, and the app's limits. ConfigurationManager holds the one
// received tree by shared pointer; nothing of it is stored on the device.
// A plain record: safe to copy; share across threads only as an immutable value.

#include "config/AplicationSettings.h"
#include "config/CognitiveConfiguration.h"
#include "config/OpenAiConfiguration.h"
#include "config/PromptConfiguration.h"
#include "conversation/ChatConfigurations.h"
#include "platform/json/Json.h"

namespace companion {

struct ResponseApplicationState {
    // Qualified where a member shares its name with its type.
    companion::OpenAiConfiguration OpenAiConfiguration;
    companion::CognitiveConfiguration CognitiveConfiguration;
    companion::PromptConfiguration PromptConfiguration;
    companion::PromptConfiguration PromptConfiguration_Ro;
    companion::PromptConfiguration PromptConfiguration_Sp;
    companion::ChatConfigurations ChatConfigurations;
    companion::AplicationSettings AplicationSettings;
};
COMPANION_JSON_RECORD(ResponseApplicationState, OpenAiConfiguration, CognitiveConfiguration, PromptConfiguration,
                      PromptConfiguration_Ro, PromptConfiguration_Sp, ChatConfigurations, AplicationSettings)

}  // namespace companion
