#pragma once
// Steps through UTF-8 text one code point at a time, by the well-formedness table of the Unicode
// standard. A byte sequence that is not well formed yields one invalid unit per maximal subpart
// (the longest prefix of a valid sequence, or a single byte): exactly where a replacing decoder
// would put one U+FFFD. Overlong forms, surrogates and values above U+10FFFF are invalid.
// Stateless; safe from any thread.

#include <cstddef>
#include <string_view>

namespace companion {

class Utf8Decoder {
public:
    static constexpr char32_t Invalid = 0xFFFFFFFF;

    struct Step {
        char32_t codePoint = Invalid;  // Invalid for a maximal subpart that is not well formed
        std::size_t length = 0;        // bytes consumed; at least 1
    };

    // Decodes the code point that starts at offset; offset must be below text.size().
    static constexpr Step Next(std::string_view text, std::size_t offset) noexcept {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        const unsigned char lead = byte(offset);
        if (lead < 0x80) {
            return {lead, 1};
        }
        std::size_t count = 0;
        char32_t value = 0;
        unsigned char low = 0x80;  // allowed range of the first continuation byte
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            count = 1;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            count = 2;
            value = lead & 0x0F;
            if (lead == 0xE0) {
                low = 0xA0;  // shorter forms are overlong
            } else if (lead == 0xED) {
                high = 0x9F;  // U+D800..U+DFFF are surrogates
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            count = 3;
            value = lead & 0x07;
            if (lead == 0xF0) {
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F;  // beyond U+10FFFF
            }
        } else {
            return {Invalid, 1};
        }
        std::size_t length = 1;
        for (std::size_t i = 0; i < count; ++i) {
            if (offset + length >= text.size()) {
                return {Invalid, length};
            }
            const unsigned char next = byte(offset + length);
            if (next < low || next > high) {
                return {Invalid, length};
            }
            value = (value << 6) | (next & 0x3F);
            ++length;
            low = 0x80;
            high = 0xBF;
        }
        return {value, length};
    }
};

}  // namespace companion
