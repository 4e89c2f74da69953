/*
 * Converts a frame range into a view of interleaved samples, checking bounds first because subspan
 * does not.
 */
#include "platform/engine/microphone/Microphone.h"

#include <cstddef>

namespace companion {

std::span<const float> Microphone::RecordedSamples(const AudioClip& clip, int fromFrame, int toFrame) {
    if (fromFrame < 0 || toFrame <= fromFrame || toFrame > clip.Samples()) return {};
    // With two channels, frames 10 to 15 start at sample 20 and span 10 samples.
    const auto channels = static_cast<std::size_t>(clip.Channels());
    return clip.Data().subspan(static_cast<std::size_t>(fromFrame) * channels,
                               static_cast<std::size_t>(toFrame - fromFrame) * channels);
}

}  // namespace companion
