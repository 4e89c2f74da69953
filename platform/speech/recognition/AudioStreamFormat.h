#pragma once
// The layout of the raw audio written into a push stream: PCM samples of a bit depth, interleaved
// channels, a rate in frames per second, no header. The default input format is what a speech
// service expects when the app declares none: 16000 Hz, 16-bit signed little-endian, one channel.
// A plain value.

#include <cstdint>

namespace companion {

struct AudioStreamFormat {
    std::int32_t SamplesPerSecond = 16000;
    std::int32_t BitsPerSample = 16;
    std::int32_t Channels = 1;

    static constexpr AudioStreamFormat GetDefaultInputFormat() { return {}; }
    static constexpr AudioStreamFormat GetWaveFormatPCM(std::int32_t samplesPerSecond, std::int32_t bitsPerSample,
                                                        std::int32_t channels) {
        return {samplesPerSecond, bitsPerSample, channels};
    }

    // Bytes of one frame (one sample of every channel).
    constexpr std::int32_t BlockAlign() const { return Channels * (BitsPerSample / 8); }

    friend constexpr bool operator==(const AudioStreamFormat&, const AudioStreamFormat&) = default;
};

}  // namespace companion
