#pragma once
// The one error type of the plain-record JSON reader and writer: text that is not JSON, a value
// of the wrong type for a record field, a number that does not fit its field, or a string that is
// not UTF-8 when writing. The message names the offending member by its path
// ("usage.prompt_tokens", "chatMessages[1].role") so a log line alone explains the failure.
// Immutable once thrown; safe to copy and read from any thread.

#include <stdexcept>

namespace companion {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace companion
