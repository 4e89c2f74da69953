#pragma once
// Where played audio goes: the device of a front-end, or a recorder. Each call carries the next
// block of interleaved samples played on one output group, in play order.
// Called on the main thread (from the frame); an implementation that feeds another thread (an
// audio device) copies the block and hands it over itself.

#include <span>

namespace companion {

class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void Write(std::span<const float> interleaved, int channels, int sampleRate) = 0;
};

}  // namespace companion
