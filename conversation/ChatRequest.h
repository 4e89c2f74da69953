#pragma once
// What the app sends to its backend for one conversation turn: the chat to answer, a separate
// two-message chat from which the backend derives the answer's feeling, the stop sequences and the
// localized name of the quoted character. Every member is always written, also when a list is
// empty, because the backend expects all four.
// A plain record: no behaviour, no thread rules beyond those of a value.

#include <string>
#include <vector>

#include "conversation/ChatMessage.h"
#include "platform/json/Json.h"

namespace companion {

struct ChatRequest {
    std::vector<ChatMessage> chatMessages;
    std::vector<ChatMessage> FeelingsChats;
    std::vector<std::string> stop;
    std::string quotedName;
};

COMPANION_JSON_RECORD(ChatRequest, chatMessages, FeelingsChats, stop, quotedName)

}  // namespace companion
