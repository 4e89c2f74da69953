#pragma once
// The backend's answer to one chat request: the companion's text, the token counts and a free text
// that carries the answer's feeling name. An answer without "usage" reads as zero counts; one
// without "feeling" reads as an empty feeling text.
// A plain record: no behaviour, no thread rules beyond those of a value.

#include <string>

#include "conversation/Usage.h"
#include "platform/json/Json.h"

namespace companion {

struct ChatResponse {
    std::string content;
    Usage usage;
    std::string feeling;
};

COMPANION_JSON_RECORD(ChatResponse, content, usage, feeling)

}  // namespace companion
