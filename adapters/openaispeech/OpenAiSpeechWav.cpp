/*
 * Builds a 16-bit mono WAV file from samples and repairs the sizes in a received one. Both
 * directions work on little-endian fields byte by byte, so the host's byte order does not matter.
 * The repair walks the chunks from the front, remembers the block size from the format chunk and
 * finishes at the first data chunk.
 */
#include "adapters/openaispeech/OpenAiSpeechWav.h"

#include <algorithm>

namespace companion {

namespace {

// Lowest byte first: 16000 is 0x3E80, so four bytes give 80 3E 00 00.
void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Does not check bounds; the caller must know that four bytes exist at the position. Each byte is
// widened before the shift so that a high top byte does not land in a sign bit.
std::uint32_t ReadLe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void WriteLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool Tag(const std::vector<std::uint8_t>& bytes, std::size_t at, const char* tag) {
    return at + 4 <= bytes.size() && std::equal(tag, tag + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::string OpenAiSpeechWav::Upload(std::span<const std::int16_t> samples) {
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    std::string file = "RIFF";
    file.reserve(44 + data);
    // The RIFF size leaves out the first 8 bytes of the file, hence 44 - 8 = 36 plus the data. One
    // second is 16000 samples: 32000 data bytes, a RIFF size of 32036 and a file of 32044 bytes.
    PutLe(file, data + 36u, 4);
    file += "WAVEfmt ";
    PutLe(file, 16, 4);
    PutLe(file, 1, 2);  // PCM
    PutLe(file, 1, 2);  // mono
    PutLe(file, UploadRate, 4);
    PutLe(file, UploadRate * 2, 4);
    PutLe(file, 2, 2);
    PutLe(file, 16, 2);
    file += "data";
    PutLe(file, data, 4);
    for (const std::int16_t sample : samples) PutLe(file, static_cast<std::uint16_t>(sample), 2);
    return file;
}

std::optional<std::vector<std::uint8_t>> OpenAiSpeechWav::WithTrueSizes(const std::string& answer) {
    std::vector<std::uint8_t> bytes(answer.begin(), answer.end());
    if (!Tag(bytes, 0, "RIFF") || !Tag(bytes, 8, "WAVE")) return std::nullopt;
    std::uint32_t blockAlign = 0;
    std::size_t chunk = 12;
    while (chunk + 8 <= bytes.size()) {
        const std::uint32_t size = ReadLe32(bytes, chunk + 4);
        if (Tag(bytes, chunk, "fmt ")) {
            if (size < 16 || chunk + 8 + 16 > bytes.size()) return std::nullopt;
            // The block size, in bytes per frame over all channels, sits 12 bytes into the format
            // chunk.
            blockAlign = static_cast<std::uint32_t>(bytes[chunk + 8 + 12]) | bytes[chunk + 8 + 13] << 8;
        } else if (Tag(bytes, chunk, "data")) {
            // Also keeps the remainder below from dividing by zero.
            if (blockAlign == 0) return std::nullopt;
            const std::size_t available = bytes.size() - (chunk + 8);
            std::size_t data = size;
            // Sizes written before the length was known: the data runs to the end of the file.
            if (data == 0 || data > available) data = available - available % blockAlign;
            // Drops a partial last block and whatever follows the audio. With the data chunk at
            // 36, a block size of 2 and 1045 bytes in all, 1001 are available, 1000 are kept, and
            // the RIFF size becomes 1036.
            bytes.resize(chunk + 8 + data);
            WriteLe32(bytes, chunk + 4, static_cast<std::uint32_t>(data));
            WriteLe32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
            return bytes;
        }
        // A chunk that claims to run past the end is a streamed one we cannot step over.
        if (size > bytes.size() - (chunk + 8)) return std::nullopt;
        // Chunks are padded to an even length that their size does not count: a size of 5 moves on
        // by 8 + 5 + 1 = 14.
        chunk += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
    return std::nullopt;
}

}  // namespace companion
