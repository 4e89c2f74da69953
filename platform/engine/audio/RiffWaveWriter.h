#pragma once
// Writes 16-bit PCM RIFF/WAVE files: the canonical 44-byte header (a 16-byte format chunk directly
// followed by the data chunk) and little-endian samples. The local speech engine returns its audio
// in this form and the headless audio output records to it. Header-only, so an adapter can write
// the format without linking the engine.
// Stateless; safe from any thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace companion {

class RiffWaveWriter {
public:
    static constexpr std::size_t HeaderSize = 44;

    // The header of a file whose data chunk holds dataBytes bytes. Throws std::invalid_argument for
    // sizes a RIFF file cannot hold, or for zero channels or a rate that is not positive.
    static std::vector<std::uint8_t> Header(int channels, int sampleRate, std::uint32_t dataBytes) {
        if (channels <= 0 || channels > 0xFFFF || sampleRate <= 0) {
            throw std::invalid_argument("A wav file needs at least one channel and a positive sample rate.");
        }
        if (dataBytes > 0xFFFFFFFFu - 36u) throw std::invalid_argument("Too many samples for one wav file.");
        const auto blockAlign = static_cast<std::uint32_t>(channels) * 2u;
        std::vector<std::uint8_t> out;
        out.reserve(HeaderSize);
        Tag(out, "RIFF");
        UInt32(out, 36u + dataBytes);
        Tag(out, "WAVE");
        Tag(out, "fmt ");
        UInt32(out, 16);
        UInt16(out, 1);  // PCM
        UInt16(out, static_cast<std::uint16_t>(channels));
        UInt32(out, static_cast<std::uint32_t>(sampleRate));
        UInt32(out, static_cast<std::uint32_t>(sampleRate) * blockAlign);
        UInt16(out, static_cast<std::uint16_t>(blockAlign));
        UInt16(out, 16);
        Tag(out, "data");
        UInt32(out, dataBytes);
        return out;
    }

    static std::vector<std::uint8_t> Pcm16(std::span<const std::int16_t> samples, int channels, int sampleRate) {
        if (samples.size() > (0xFFFFFFFFu - 36u) / 2u)
            throw std::invalid_argument("Too many samples for one wav file.");
        std::vector<std::uint8_t> out = Header(channels, sampleRate, static_cast<std::uint32_t>(samples.size() * 2));
        out.reserve(out.size() + samples.size() * 2);
        for (const std::int16_t sample : samples) UInt16(out, static_cast<std::uint16_t>(sample));
        return out;
    }

    // A float sample as 16-bit PCM: scaled by 32767, rounded to nearest, limited to the range.
    static std::int16_t ToPcm16(float sample) {
        const float scaled = sample * 32767.0f;
        if (!(scaled > -32768.0f)) return scaled != scaled ? 0 : -32768;  // NaN is silence
        if (scaled >= 32767.0f) return 32767;
        return static_cast<std::int16_t>(scaled < 0.0f ? scaled - 0.5f : scaled + 0.5f);
    }

private:
    static void Tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }
    static void UInt16(std::vector<std::uint8_t>& out, std::uint16_t value) {
        out.push_back(static_cast<std::uint8_t>(value & 0xFF));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    static void UInt32(std::vector<std::uint8_t>& out, std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
    }
};

}  // namespace companion
