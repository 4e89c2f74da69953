#pragma once
// The RIFF/WAVE files the adapter sends and receives. An utterance goes to a transcription server
// as a 16 kHz mono 16-bit PCM file. A synthesis answer is what the server wrote, and servers that
// stream their audio write the chunk sizes before they know them (0xFFFFFFFF, or 0): such a file
// gets the sizes of the audio it really holds, so the app's decoder, which refuses a chunk that runs
// past the end, reads it. Pure functions; safe from any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace companion {

class OpenAiSpeechWav {
public:
    static constexpr std::int32_t UploadRate = 16000;

    // A whole file of the samples.
    static std::string Upload(std::span<const std::int16_t> samples);
    // The answer with true sizes; nothing when it is not a RIFF/WAVE file with a format chunk
    // followed by a data chunk.
    static std::optional<std::vector<std::uint8_t>> WithTrueSizes(const std::string& answer);
};

}  // namespace companion
