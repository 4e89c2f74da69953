#pragma once
// Where played audio goes: the device of a front-end, or a recorder. Each call carries the next
// block of interleaved samples played on one output group, in play order.
//
// A recorder takes what has sounded by engine time, frame after frame. A device pulls whole periods
// on its own clock and must never find its queue short of one, or it plays silence in the middle
// of the voice: it asks for a lead (FramesWanted), which a source writes ahead of what has sounded,
// the first block at Play. A source stopped early drops what it wrote ahead (DropUnplayed).
//
// Called on the main thread (from the frame); an implementation that feeds another thread (an
// audio device) copies the block and hands it over itself.

#include <cstdint>
#include <span>

namespace companion {

class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void Write(std::span<const float> interleaved, int channels, int sampleRate) = 0;
    // How many frames in this format the sink wants now beyond what it still holds; 0 (a recorder)
    // means only what has sounded.
    virtual std::int64_t FramesWanted(int /*channels*/, int /*sampleRate*/) const { return 0; }
    // Forgets what was written and has not sounded yet.
    virtual void DropUnplayed() {}
};

}  // namespace companion
