#pragma once
// One message of a chat: its text and its role. The role is a CharRoles name, or for the main
// system message the role text configured by the backend, so it is kept as free text.
// A plain record: no behaviour, no thread rules beyond those of a value.

#include <string>

#include "platform/json/Json.h"

namespace companion {

struct ChatMessage {
    std::string content;
    std::string role;
};

COMPANION_JSON_RECORD(ChatMessage, content, role)

}  // namespace companion
