#pragma once
// Whether a frame needs drawing at all: the frame's draw lists (vertices, indices, commands) and
// what the renderer fills by itself (the sky's bands, the output size) are compared with those of
// the last frame presented. Only a frame that differs is rasterised and presented; between such
// frames the window rests, so an idle main screen costs a frame's bookkeeping and no drawing.
// Something a draw list cannot show (the window uncovered, resized or restored) invalidates the
// last picture, and the next frame draws.
//
// The comparison is exact, so anything on screen that moves (an animation, a blink, the caret, a
// label, a pressed key) redraws, and nothing else does; the avatar painter keeps slow motions to
// whole pixels so that a resting avatar is not a change every frame.
//
// Main thread only, with the ImGui context of the draw data current.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct ImDrawData;

namespace companion {

class RedrawPolicy {
public:
    // True when the frame differs from the last one this policy said to draw (or after
    // Invalidate); the frame then becomes the last one.
    bool Changed(const ImDrawData& data, std::span<const std::uint8_t> extra);
    void Invalidate() { valid_ = false; }

    // Counts, for benchmarks and the frame-rate readout.
    std::uint64_t Drawn() const { return drawn_; }
    std::uint64_t Skipped() const { return skipped_; }

private:
    std::vector<std::uint8_t> last_;
    std::vector<std::uint8_t> frame_;
    bool valid_ = false;
    std::uint64_t drawn_ = 0;
    std::uint64_t skipped_ = 0;
};

}  // namespace companion
