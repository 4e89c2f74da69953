#include "platform/text/Utf16.h"

#include "platform/text/Utf8Decoder.h"

namespace companion {

std::size_t Utf16Length(std::string_view utf8) noexcept {
    std::size_t units = 0;
    std::size_t offset = 0;
    while (offset < utf8.size()) {
        // ASCII runs dominate real text; skipping the decoder for them keeps this a plain scan.
        if (static_cast<unsigned char>(utf8[offset]) < 0x80) {
            ++units;
            ++offset;
            continue;
        }
        const auto step = Utf8Decoder::Next(utf8, offset);
        units += (step.codePoint != Utf8Decoder::Invalid && step.codePoint > 0xFFFF) ? 2 : 1;
        offset += step.length;
    }
    return units;
}

}  // namespace companion
