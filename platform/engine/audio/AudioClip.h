#pragma once
// A piece of audio the engine can play: a name, interleaved float samples (frames of `Channels()`
// samples), the channel count and the rate in frames per second. Made with Create at a given
// length, filled with SetData, shared by std::shared_ptr between the sources that play it.
// A streamed clip (CreateStreamed) starts with what has arrived of audio still being made, grows
// by Append and is complete once EndStream is called; a source plays it on while it is open.
// Main thread only, like the sources that play it.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace companion {

class AudioClip {
    struct Key {
        explicit Key() = default;
    };

public:
    // A silent clip of lengthSamples frames. Throws std::invalid_argument for a negative length,
    // fewer than one channel or a rate that is not positive.
    static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency);
    // An open clip holding `initial` (whole frames; a partial frame at the end is left out).
    // Throws as Create does.
    static std::shared_ptr<AudioClip> CreateStreamed(std::string name, std::span<const float> initial, int channels,
                                                     int frequency);
    AudioClip(Key, std::string name, int lengthSamples, int channels, int frequency);

    const std::string& Name() const { return name_; }
    // Length in frames (samples per channel).
    int Samples() const { return samples_; }
    int Channels() const { return channels_; }
    int Frequency() const { return frequency_; }
    // Length in seconds.
    double Length() const { return static_cast<double>(samples_) / frequency_; }

    // Copies interleaved samples in, starting at frame offsetSamples; what does not fit is left
    // out. False (and nothing copied) for an offset outside the clip.
    bool SetData(std::span<const float> data, int offsetSamples);
    std::span<const float> Data() const { return data_; }

    // Whether more audio may still be appended.
    bool IsStreaming() const { return streaming_; }
    // Adds whole frames at the end of an open clip; false (nothing added) once it is complete.
    bool Append(std::span<const float> interleaved);
    void EndStream() { streaming_ = false; }

private:
    std::string name_;
    int samples_;
    int channels_;
    int frequency_;
    std::vector<float> data_;
    bool streaming_ = false;
};

}  // namespace companion
