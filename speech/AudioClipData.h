#pragma once
// Decoded audio as plain data, free of the engine: the samples of a RIFF/WAVE file in file order
// (interleaved when there are several channels), nominally within -1 ... 1, with the channel count
// and sample rate of its header. The synthesis task decodes into one of these on whatever thread it
// runs; only the frame step turns it into an engine AudioClip.
// A plain record: safe to copy and to move between threads; publish it before another thread reads.

#include <cstdint>
#include <string>
#include <vector>

namespace companion {

struct AudioClipData {
    std::string name;
    std::vector<float> data;
    std::int32_t channels = 0;
    std::int32_t sampleRate = 0;
};

}  // namespace companion
