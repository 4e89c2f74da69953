#pragma once
// Builds the application configuration a player downloads from GET /ApplicationState: the chat
// prompts and quotable characters in English, Romanian and Spanish, the speech engine's region and
// key, the chat model's public parameters and the app's limits.
//
// Tailoring: a known country adds one sentence to each language's description ("{PlayerName}
// lives in Romania."), so the companion can speak of the user's surroundings. The app replaces
// name patterns in the description and then uses it as a composite format string, so a country
// holding a brace could break every chat turn: such a country, and one that is "Unkown", empty,
// not UTF-8, longer than 64 bytes or holding control characters, tailors nothing. The continent is
// accepted and not used.
//
// The chat model's API key is never part of the answer. Immutable after construction; Build may be
// called from any thread at once.

#include <string>
#include <string_view>

#include "backend/BackendOptions.h"
#include "config/ResponseApplicationState.h"

namespace companion {

class ApplicationStateBuilder {
public:
    static constexpr std::size_t MaxCountryBytes = 64;
    static constexpr std::int32_t MaximumRecordedQuestionInSeconds = 30;
    static constexpr std::int32_t NumberOfSavedQuestions = 10;

    explicit ApplicationStateBuilder(const BackendOptions& options);

    ResponseApplicationState Build(std::string_view country, std::string_view continent) const;

    // The country as it may enter a prompt, or empty when it tailors nothing.
    static std::string UsableCountry(std::string_view country);

private:
    ResponseApplicationState base_;
};

}  // namespace companion
