#pragma once
// Thrown by Regex for a pattern that does not compile (the message gives PCRE2's reason and the
// offset in the pattern) and for a subject that cannot be matched (text that is not well-formed
// UTF-8, or a match that runs past PCRE2's limits).
// Immutable once thrown; safe to copy and read from any thread.

#include <stdexcept>

namespace companion {

class RegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace companion
