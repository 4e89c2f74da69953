#pragma once
// Builds RIFF/WAVE byte blocks for decoder tests, with every header field open to tampering: a
// lying chunk size, a short format chunk, a chunk between the format and data chunks. Fields left
// alone describe a well-formed PCM file. A plain value; one thread at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace companion::test {

struct WavBuilder {
    std::int32_t formatSize = 16;
    std::uint16_t formatCode = 1;
    std::uint16_t channels = 1;
    std::int32_t sampleRate = 22050;
    std::uint16_t bitsPerSample = 16;
    // Written after the chunk tag "data"; absent means the length of `samples`.
    std::optional<std::int32_t> dataSize;
    // Bytes of a chunk placed between the format and the data chunks (its tag and size included).
    std::vector<std::uint8_t> between;
    std::vector<std::uint8_t> samples;

    static void PutUInt16(std::vector<std::uint8_t>& out, std::uint16_t value) {
        out.push_back(static_cast<std::uint8_t>(value & 0xFF));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    static void PutInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
    }
    static void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
    }

    WavBuilder& Samples16(const std::vector<std::int16_t>& values) {
        bitsPerSample = 16;
        samples.clear();
        for (auto value : values) PutUInt16(samples, static_cast<std::uint16_t>(value));
        return *this;
    }

    std::vector<std::uint8_t> Build() const {
        std::vector<std::uint8_t> out;
        out.reserve(44 + between.size() + samples.size());
        const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * (bitsPerSample / 8));
        PutTag(out, "RIFF");
        PutInt32(out, static_cast<std::int32_t>(36 + between.size() + samples.size()));
        PutTag(out, "WAVE");
        PutTag(out, "fmt ");
        PutInt32(out, formatSize);
        PutUInt16(out, formatCode);
        PutUInt16(out, channels);
        PutInt32(out, sampleRate);
        PutInt32(out, sampleRate * blockAlign);
        PutUInt16(out, blockAlign);
        PutUInt16(out, bitsPerSample);
        out.insert(out.end(), between.begin(), between.end());
        PutTag(out, "data");
        PutInt32(out, dataSize.value_or(static_cast<std::int32_t>(samples.size())));
        out.insert(out.end(), samples.begin(), samples.end());
        return out;
    }
};

}  // namespace companion::test
