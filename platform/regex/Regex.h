#pragma once
// A compiled regular expression on PCRE2, in UTF mode with Unicode properties: patterns and
// subjects are UTF-8, "." and classes step over whole code points, and \s, \w, \d and \b follow
// Unicode (so \s matches a no-break space or an ideographic space, as .NET's \s does). Look-behind
// and the rest of Perl's syntax are PCRE2's.
//
//     const Regex sentenceEnd(R"((?<=[\.!\?])\s+)");
//     for (std::string_view sentence : sentenceEnd.Split(text)) { ... }
//
// Split follows .NET's Regex.Split for patterns without groups: the pieces between matches, in
// order, the empty ones included; no match gives the whole text as one piece. Empty matches
// follow Perl's rule (after an empty match, a non-empty one at the same place is tried before
// moving one code point on), so the empty pattern cuts between every code point and leaves an
// empty piece at each end, as .NET does. Captured groups are not added to the result. The pieces are views into the subject: they live as long as its storage.
//
// A moved-from Regex may only be assigned to or destroyed.
//
// Thread rules: construction compiles once; a compiled Regex is immutable and every method may be
// called from any number of threads at once (each call uses its own match data).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regex/RegexError.h"

namespace companion {

// Where one match lies in the subject, in bytes.
struct RegexMatch {
    std::size_t offset = 0;
    std::size_t length = 0;

    bool operator==(const RegexMatch&) const = default;
};

enum class RegexCase { Sensitive, Insensitive };

class Regex {
public:
    // Throws RegexError when the pattern does not compile.
    explicit Regex(std::string_view pattern, RegexCase letterCase = RegexCase::Sensitive);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    const std::string& Pattern() const noexcept { return pattern_; }

    // The first match at or after byte offset start (which must begin a code point), or none.
    // Look-behind sees the text before start. Throws RegexError for a subject that is not UTF-8.
    std::optional<RegexMatch> Find(std::string_view subject, std::size_t start = 0) const;
    bool IsMatch(std::string_view subject) const { return Find(subject).has_value(); }
    // Every non-overlapping match, left to right.
    std::vector<RegexMatch> FindAll(std::string_view subject) const;
    // The text cut at every match (see above).
    std::vector<std::string_view> Split(std::string_view subject) const;

private:
    struct Code;

    std::string pattern_;
    std::unique_ptr<Code> code_;
};

}  // namespace companion
