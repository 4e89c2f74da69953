/*
 * Narrows one view of the header value step by step, past the scheme and the outer blanks, without
 * copying.
 */
#include "backend/BearerToken.h"

namespace companion {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<std::string_view> BearerToken::FromHeader(std::string_view header) {
    constexpr std::string_view scheme = "bearer";
    while (!header.empty() && IsSpace(header.front())) {
        header.remove_prefix(1);
    }
    // Requiring a byte beyond the six of the scheme keeps the loop's indexing and the later
    // front() in range.
    if (header.size() <= scheme.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (Lower(header[i]) != scheme[i]) {
            return std::nullopt;
        }
    }
    header.remove_prefix(scheme.size());
    // Without this check "bearerabc" would yield "abc".
    if (!IsSpace(header.front())) {
        return std::nullopt;
    }
    while (!header.empty() && IsSpace(header.front())) {
        header.remove_prefix(1);
    }
    while (!header.empty() && IsSpace(header.back())) {
        header.remove_suffix(1);
    }
    // Rejects "bearer " (nothing left) and "bearer a b" (inner blank).
    if (header.empty() || header.find_first_of(" \t") != std::string_view::npos) {
        return std::nullopt;
    }
    // Points into the caller's buffer, which must outlive it.
    return header;
}

}  // namespace companion
