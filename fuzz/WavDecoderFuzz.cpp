// The synthesized speech arrives as RIFF/WAVE bytes from a speech service: outside input that the
// decoder reads at fixed positions, the classic ground for out-of-bounds reads in WAV readers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/log/Log.h"
#include "speech/WavFormatError.h"
#include "speech/WavUtility.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Keeps the unknown-format warnings off the console; each input starts with an empty capture.
    companion::LogCapture log;
    try {
        const auto clip = companion::WavUtility::ToAudioClipData(std::span<const std::uint8_t>(data, size), "wav");
        // A decoded clip can be played: its length divides by both, and it holds no more samples
        // than the input has bytes.
        if (clip.channels <= 0 || clip.sampleRate <= 0 || clip.data.size() > size) std::abort();
    } catch (const companion::WavFormatError&) {
        // The expected outcome for most inputs.
    }
    return 0;
}
