#pragma once
// The chat prompt texts of one app language, as the backend configuration delivers them. The texts
// are used as delivered: BotDescription and FeelingQuestion are composite format strings, so a
// stray brace in them is the backend's fault and surfaces as a FormatError where they are used.
// A plain record: no behaviour, no thread rules beyond those of a value.

#include <string>
#include <vector>

#include "platform/json/Json.h"

namespace companion {

struct ChatConfiguration {
    std::string BotDescription;
    std::string BotDescryptionMessageRole;
    std::string UserQuestionSufix;
    std::string QuotesDescriotion;
    std::string FeelingSystem;
    std::string FeelingQuestion;
    // Parallel across the three languages: the same index is the same character.
    std::vector<std::string> AvailableCharacters;
};

COMPANION_JSON_RECORD(ChatConfiguration, BotDescription, BotDescryptionMessageRole, UserQuestionSufix,
                      QuotesDescriotion, FeelingSystem, FeelingQuestion, AvailableCharacters)

}  // namespace companion
