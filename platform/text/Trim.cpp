#include "platform/text/Trim.h"

#include "platform/text/Utf8Decoder.h"

namespace companion {

bool IsUnicodeWhiteSpace(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view TrimUnicodeView(std::string_view text) noexcept {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto step = Utf8Decoder::Next(text, begin);
        if (step.codePoint == Utf8Decoder::Invalid || !IsUnicodeWhiteSpace(step.codePoint)) {
            break;
        }
        begin += step.length;
    }
    // Backwards, a byte that is not a continuation byte always starts a unit of the forward
    // decoding (no sequence swallows a lead byte), so decoding forward from the nearest one finds
    // the same last code point a full forward pass would.
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        const auto step = Utf8Decoder::Next(text, start);
        if (start + step.length != end || step.codePoint == Utf8Decoder::Invalid ||
            !IsUnicodeWhiteSpace(step.codePoint)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string TrimUnicode(std::string_view text) { return std::string(TrimUnicodeView(text)); }

}  // namespace companion
