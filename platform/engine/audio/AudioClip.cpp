/*
 * Builds clips and changes their samples while keeping data_ at samples_ times channels_ floats.
 * Create checks its arguments before anything is allocated; CreateStreamed goes through it with
 * length zero and lets Append bring in the first audio. SetData overwrites within the current
 * length, while Append is what makes a clip longer.
 */
#include "platform/engine/audio/AudioClip.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace companion {

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency) {
    if (lengthSamples < 0) throw std::invalid_argument("An audio clip cannot have a negative length.");
    if (channels < 1) throw std::invalid_argument("An audio clip needs at least one channel.");
    if (frequency < 1) throw std::invalid_argument("An audio clip needs a positive frequency.");
    // make_shared needs a public constructor; the private Key argument keeps code outside the
    // class from calling it and skipping the checks above.
    return std::make_shared<AudioClip>(Key{}, std::move(name), lengthSamples, channels, frequency);
}

AudioClip::AudioClip(Key, std::string name, int lengthSamples, int channels, int frequency)
    : name_(std::move(name)),
      samples_(lengthSamples),
      channels_(channels),
      frequency_(frequency),
      data_(static_cast<std::size_t>(lengthSamples) * static_cast<std::size_t>(channels), 0.0f) {}

std::shared_ptr<AudioClip> AudioClip::CreateStreamed(std::string name, std::span<const float> initial, int channels,
                                                     int frequency) {
    auto clip = Create(std::move(name), 0, channels, frequency);
    // Must come before Append, which refuses a clip that is not streaming.
    clip->streaming_ = true;
    clip->Append(initial);
    return clip;
}

bool AudioClip::Append(std::span<const float> interleaved) {
    if (!streaming_) return false;
    // Seven floats in stereo make 3 frames: six are stored, and the seventh is dropped rather than
    // kept for the next call.
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels_);
    data_.insert(data_.end(), interleaved.begin(),
                 interleaved.begin() + static_cast<std::ptrdiff_t>(frames * static_cast<std::size_t>(channels_)));
    samples_ += static_cast<int>(frames);
    return true;
}

bool AudioClip::SetData(std::span<const float> data, int offsetSamples) {
    // An offset equal to the length passes: nothing is copied and the result is still true.
    if (offsetSamples < 0 || offsetSamples > samples_) return false;
    const std::size_t start = static_cast<std::size_t>(offsetSamples) * static_cast<std::size_t>(channels_);
    const std::size_t count = std::min(data.size(), data_.size() - start);
    std::copy_n(data.begin(), count, data_.begin() + static_cast<std::ptrdiff_t>(start));
    return true;
}

}  // namespace companion
