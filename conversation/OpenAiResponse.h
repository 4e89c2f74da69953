#pragma once
// The result of one chat turn as the rest of the app sees it: the text to speak (empty when the
// backend gave no answer) and the answer's feeling (Neutral when none was recognised).
// A plain record: no behaviour, no thread rules beyond those of a value.

#include <string>

#include "conversation/ResponseFeeling.h"
#include "platform/json/Json.h"

namespace companion {

struct OpenAiResponse {
    std::string responseContent;
    ResponseFeeling responseFeeling = ResponseFeeling::Neutral;
};

COMPANION_JSON_RECORD(OpenAiResponse, responseContent, responseFeeling)

}  // namespace companion
