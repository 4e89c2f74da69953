#pragma once
// One entry of the chat history: the player's question as it was asked (the player's name, ": "
// and the question, role "user", without the quoted-character suffix) and the companion's
// shortened answer (role "assistant"). Both travel in every later request, so the suffix is left
// out to keep each repeated question short.
// A plain record: no behaviour, no thread rules beyond those of a value.

#include "conversation/ChatMessage.h"
#include "platform/json/Json.h"

namespace companion {

struct ChatMessagePair {
    ChatMessage Question;
    ChatMessage Answer;
};

COMPANION_JSON_RECORD(ChatMessagePair, Question, Answer)

}  // namespace companion
