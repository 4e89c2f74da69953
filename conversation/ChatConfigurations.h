#pragma once
// The chat prompts for the three app languages. English is also the fallback for any language that
// is neither Romanian nor Spanish; ForLanguage makes that choice in the one way the app allows.
// A plain record: no behaviour beyond that lookup, no thread rules beyond those of a value.

#include "config/Languages.h"
#include "conversation/ChatConfiguration.h"
#include "platform/json/Json.h"

namespace companion {

struct ChatConfigurations {
    // Qualified because each member shares its name with its type.
    companion::ChatConfiguration ChatConfiguration;
    companion::ChatConfiguration ChatConfiguration_Ro;
    companion::ChatConfiguration ChatConfiguration_Sp;

    const companion::ChatConfiguration& ForLanguage(Languages language) const noexcept {
        switch (language) {
            case Languages::Română:
                return ChatConfiguration_Ro;
            case Languages::Español:
                return ChatConfiguration_Sp;
            case Languages::English:
                break;
        }
        return ChatConfiguration;
    }
};

COMPANION_JSON_RECORD(ChatConfigurations, ChatConfiguration, ChatConfiguration_Ro, ChatConfiguration_Sp)

}  // namespace companion
