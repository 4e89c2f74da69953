#pragma once
// The chat history as ChatGenerator keeps it and stores it under the settings key "previousChats":
// the question and answer pairs, oldest first, the language they were held in, and the localized
// quoted character they were held with.
//
// The history only makes sense with the prompts it was held under, so a change of language or
// quoted character starts a new one. Both are stored so that a restart with the same profile keeps
// the conversation. A value stored before quotedCharacter existed reads it as empty, which is what
// an unknown character has always meant: the first set-up then starts a new history unless the
// profile's quoted character is itself empty.
// A plain record: no behaviour, no thread rules beyond those of a value.

#include <string>
#include <vector>

#include "conversation/ChatMessagePair.h"
#include "platform/json/Json.h"

namespace companion {

struct ChatData {
    std::vector<ChatMessagePair> chatMessagePairs;
    // A Languages name: "English", "Română" or "Español".
    std::string language = "English";
    std::string quotedCharacter;
};

COMPANION_JSON_RECORD(ChatData, chatMessagePairs, language, quotedCharacter)

}  // namespace companion
