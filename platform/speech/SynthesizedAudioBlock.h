#pragma once
// A block of audio of a synthesis still in progress, as the engine hands it over: 16-bit PCM
// samples (interleaved when there are several channels) following the block before, at the rate
// and channel count the completed file will have. The samples are borrowed for the call only.

#include <cstdint>
#include <functional>
#include <span>

namespace companion {

struct SynthesizedAudioBlock {
    std::span<const std::int16_t> samples;
    int channels = 1;
    int sampleRate = 0;
};

// Called on the engine's thread, block after block in order, before the synthesis completes.
using SynthesizedAudioObserver = std::function<void(const SynthesizedAudioBlock&)>;

}  // namespace companion
