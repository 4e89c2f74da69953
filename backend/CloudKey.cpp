/*
 * Cuts the query and the route prefix off a request target, decodes the rest and hands back the
 * key with a note of whether it is empty or too long.
 */
#include "backend/CloudKey.h"

namespace companion {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string CloudKey::PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // Skips both digits, so a decoded byte is not scanned again: "%2541" gives "%41",
                // not "A".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

CloudKey::Parsed CloudKey::FromTarget(std::string_view target) {
    // Cut before decoding, so an encoded "%3F" stays in the key.
    std::string_view path = target.substr(0, target.find('?'));
    if (path.starts_with(RoutePrefix)) {
        path.remove_prefix(RoutePrefix.size());
    }
    Parsed parsed{PercentDecode(path), Problem::None};
    if (parsed.key.empty()) {
        parsed.problem = Problem::Empty;
    } else if (parsed.key.size() > MaxBytes) {
        parsed.problem = Problem::TooLong;
    }
    return parsed;
}

}  // namespace companion
