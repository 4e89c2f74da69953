// A speech server's synthesis answer: outside input whose chunk sizes the adapter rewrites before
// the app's decoder reads it. Whatever the bytes, the rewrite stays inside them, and what it
// accepts has a data chunk that ends exactly at the end of the file, so the decoder never reads a
// size that runs past it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "adapters/openaispeech/OpenAiSpeechWav.h"
#include "platform/log/Log.h"
#include "speech/WavFormatError.h"
#include "speech/WavUtility.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    companion::LogCapture log;
    const std::string answer(reinterpret_cast<const char*>(data), size);
    const auto fixed = companion::OpenAiSpeechWav::WithTrueSizes(answer);
    if (!fixed) return 0;
    if (fixed->size() > size || fixed->size() < 12) std::abort();
    const std::uint32_t riff = (*fixed)[4] | (*fixed)[5] << 8 | (*fixed)[6] << 16 | std::uint32_t{(*fixed)[7]} << 24;
    if (riff != fixed->size() - 8) std::abort();
    try {
        (void)companion::WavUtility::ToAudioClipData(std::span<const std::uint8_t>(*fixed), "wav");
    } catch (const companion::WavFormatError&) {
        // A format the decoder does not play (a bit depth, a codec) is refused by it, not by the rewrite.
    }
    return 0;
}
