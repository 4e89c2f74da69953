#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/regex/Regex.h"

#include <pcre2.h>

#include <new>
#include <string>

namespace companion {

namespace {

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    if (length < 0) {
        return "PCRE2 error " + std::to_string(code);
    }
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

// PCRE2 wants a valid pointer even for an empty subject.
PCRE2_SPTR SubjectPointer(std::string_view subject) {
    static constexpr char empty = '\0';
    return reinterpret_cast<PCRE2_SPTR>(subject.data() != nullptr ? subject.data() : &empty);
}

// The length in bytes of the code point that starts with this byte (1 for a stray byte, which a
// checked subject never holds).
std::size_t CodePointLength(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

}  // namespace

struct Regex::Code {
    pcre2_code* code = nullptr;

    ~Code() { pcre2_code_free(code); }
};

Regex::Regex(std::string_view pattern, RegexCase letterCase) : pattern_(pattern), code_(std::make_unique<Code>()) {
    std::uint32_t options = PCRE2_UTF | PCRE2_UCP;
    if (letterCase == RegexCase::Insensitive) {
        options |= PCRE2_CASELESS;
    }
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    code_->code = pcre2_compile(SubjectPointer(pattern), pattern.size(), options, &error, &errorOffset, nullptr);
    if (code_->code == nullptr) {
        throw RegexError("Regular expression \"" + pattern_ + "\" does not compile at offset " +
                         std::to_string(errorOffset) + ": " + ErrorText(error));
    }
    // The JIT is an optimisation only: where the platform has none, the interpreter matches alike.
    (void)pcre2_jit_compile(code_->code, PCRE2_JIT_COMPLETE);
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

namespace {

// One pcre2_match call: a match, none, or a RegexError.
std::optional<RegexMatch> MatchAt(const pcre2_code* code, pcre2_match_data* data, std::string_view subject,
                                  std::size_t start, std::uint32_t options, const std::string& pattern) {
    const int result = pcre2_match(code, SubjectPointer(subject), subject.size(), start, options, data, nullptr);
    if (result == PCRE2_ERROR_NOMATCH) {
        return std::nullopt;
    }
    if (result < 0) {
        throw RegexError("Regular expression \"" + pattern + "\" cannot match the text: " + ErrorText(result));
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    // \K inside a look-ahead can report an end before the start; such a match covers nothing.
    const std::size_t begin = ovector[0];
    const std::size_t end = ovector[1] >= ovector[0] ? ovector[1] : ovector[0];
    return RegexMatch{begin, end - begin};
}

}  // namespace

std::optional<RegexMatch> Regex::Find(std::string_view subject, std::size_t start) const {
    if (start > subject.size()) {
        return std::nullopt;
    }
    MatchData data(pcre2_match_data_create_from_pattern(code_->code, nullptr));
    if (!data) {
        throw std::bad_alloc();
    }
    return MatchAt(code_->code, data.get(), subject, start, 0, pattern_);
}

std::vector<RegexMatch> Regex::FindAll(std::string_view subject) const {
    std::vector<RegexMatch> matches;
    MatchData data(pcre2_match_data_create_from_pattern(code_->code, nullptr));
    if (!data) {
        throw std::bad_alloc();
    }
    // The first call checks the whole subject for UTF-8; later calls on the same text need not.
    std::uint32_t checked = 0;
    std::size_t position = 0;
    bool afterEmpty = false;
    while (position <= subject.size()) {
        std::optional<RegexMatch> match;
        if (afterEmpty) {
            // Perl's rule after an empty match: first look for a non-empty match at the same place,
            // and only then move one code point on.
            match = MatchAt(code_->code, data.get(), subject, position,
                            checked | PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED, pattern_);
            if (!match) {
                if (position == subject.size()) {
                    break;
                }
                position += CodePointLength(static_cast<unsigned char>(subject[position]));
                afterEmpty = false;
                continue;
            }
        } else {
            match = MatchAt(code_->code, data.get(), subject, position, checked, pattern_);
            if (!match) {
                break;
            }
        }
        checked = PCRE2_NO_UTF_CHECK;
        matches.push_back(*match);
        position = match->offset + match->length;
        afterEmpty = match->length == 0;
    }
    return matches;
}

std::vector<std::string_view> Regex::Split(std::string_view subject) const {
    std::vector<std::string_view> pieces;
    std::size_t pieceStart = 0;
    for (const RegexMatch& match : FindAll(subject)) {
        // A look-behind match may begin before the end of the previous one; the piece is then empty.
        const std::size_t pieceEnd = match.offset >= pieceStart ? match.offset : pieceStart;
        pieces.push_back(subject.substr(pieceStart, pieceEnd - pieceStart));
        pieceStart = match.offset + match.length > pieceStart ? match.offset + match.length : pieceStart;
    }
    pieces.push_back(subject.substr(pieceStart));
    return pieces;
}

}  // namespace companion
