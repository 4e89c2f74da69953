#pragma once
// The limits the backend sets for the app: the longest spoken question, in seconds, and the number
// of question and answer pairs the chat history keeps. A plain record: safe to copy; share across
// threads only as an immutable value.

#include <cstdint>

#include "platform/json/Json.h"

namespace companion {

struct AplicationSettings {
    std::int32_t MaximumRecordedQuestionInSeconds = 0;
    std::int32_t NumberOfSavedQuestions = 0;
};
COMPANION_JSON_RECORD(AplicationSettings, MaximumRecordedQuestionInSeconds, NumberOfSavedQuestions)

}  // namespace companion
