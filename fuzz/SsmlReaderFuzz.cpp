// The SSML document carries the chat answer to the local synthesizer, so its bytes are outside
// input to libxml2. Whatever they are, reading them gives the speech or an SsmlError, never
// anything else, and what it gives is valid UTF-8 with the text trimmed. A document with a DTD is
// refused whole, so no entity declaration (the "billion laughs") or external entity is expanded:
// libFuzzer's time-out and memory limit catch a document that blows up.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "adapters/ssml/SsmlError.h"
#include "adapters/ssml/SsmlReader.h"
#include "platform/text/Utf8Decoder.h"

namespace {

bool ValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto step = companion::Utf8Decoder::Next(text, at);
        if (step.codePoint == companion::Utf8Decoder::Invalid) return false;
        at += step.length;
    }
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view ssml(reinterpret_cast<const char*>(data), size);
    try {
        const auto speech = companion::SsmlReader::Read(ssml);
        if (!ValidUtf8(speech.text) || !ValidUtf8(speech.voiceName) || !ValidUtf8(speech.style)) std::abort();
        if (!speech.text.empty() && (IsBlank(speech.text.front()) || IsBlank(speech.text.back()))) std::abort();
    } catch (const companion::SsmlError&) {
        // The expected outcome for most inputs.
    }
    return 0;
}
