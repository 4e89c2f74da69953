#pragma once
// Finds the clips a run played in what SDL's disk driver wrote for its playback device, and counts
// the device pulls that SDL padded with silence in the middle of one (a hole in the voice).
//
// Every pull writes one period to the file, so the file is a row of periods. A clip is found by
// its first sounding samples and then matched sample by sample: a sample that is not the clip's
// next one and is silence was put in by SDL, anything else is a corruption. The clip's own leading
// and trailing silence cannot be told from the device's and is left out.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace companion::test {

struct PlayedClip {
    bool found = false;
    std::size_t paddedPulls = 0;
    std::size_t pulls = 0;  // the pulls the clip spans
    std::size_t paddedFrames = 0;
    std::size_t wrongFrames = 0;  // neither the clip's next sample nor silence
    std::size_t end = 0;          // where the clip's last sounding sample lies in the file
};

// Mono: one sample a frame. Looks for the clip from `from` on.
inline PlayedClip FindPlayedClip(std::span<const float> played, std::span<const float> clip, std::size_t from,
                                 std::size_t period) {
    PlayedClip result;
    std::size_t first = 0, last = clip.size();
    while (first < clip.size() && clip[first] == 0.0f) ++first;
    while (last > first && clip[last - 1] == 0.0f) --last;
    if (first == last) return result;
    const std::size_t probe = std::min<std::size_t>(64, last - first);
    std::size_t start = from;
    for (; start + probe <= played.size(); ++start) {
        bool same = true;
        for (std::size_t i = 0; i < probe && same; ++i) same = played[start + i] == clip[first + i];
        if (same) break;
    }
    if (start + probe > played.size()) return result;
    result.found = true;
    std::size_t next = first, at = start, lastPaddedPull = static_cast<std::size_t>(-1);
    for (; at < played.size() && next < last; ++at) {
        if (played[at] == clip[next]) {
            ++next;
        } else if (played[at] == 0.0f) {
            ++result.paddedFrames;
            if (at / period != lastPaddedPull) {
                lastPaddedPull = at / period;
                ++result.paddedPulls;
            }
        } else {
            ++result.wrongFrames;
            ++next;
        }
    }
    if (next < last) result.wrongFrames += last - next;  // the file ends inside the clip
    result.end = at;
    result.pulls = (at - 1) / period - start / period + 1;
    return result;
}

}  // namespace companion::test
