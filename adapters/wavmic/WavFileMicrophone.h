#pragma once
// A microphone that "hears" a WAV file, for headless runs and tests: it has one device, and every
// recording started on it plays the file from its beginning in engine time, then silence. At a
// position read T seconds of unscaled engine time after the start, the clip holds the first T
// seconds of the file (mixed down to one channel and resampled to the recording's rate), so a run
// on a manual clock records the same samples every time. A looping recording wraps at the end of its
// clip; a plain one stops recording there.
//
// The file is read once, when the microphone is made; any format libsndfile reads will do.
// The device records at any rate asked for, so its capabilities are {0, 0}.
//
// Thread rules: main thread only, like the engine's time and clips.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/microphone/Microphone.h"

namespace companion {

class Time;

class WavFileMicrophone final : public Microphone {
public:
    // Throws std::runtime_error naming the file when it cannot be read as audio.
    WavFileMicrophone(const std::filesystem::path& file, const Time& time, std::string deviceName = "WAV file");

    std::vector<std::string> Devices() const override { return {deviceName_}; }
    int DeviceCount() const override { return 1; }
    MicrophoneCapabilities GetDeviceCaps(std::string_view deviceName) const override;

    // Refuses (a null clip and a console error) an unknown device, a length or rate that is not
    // positive, and a clip of more than 2^31 - 1 frames.
    std::shared_ptr<AudioClip> Start(std::string_view deviceName, bool loop, int lengthSec, int frequency) override;
    void End(std::string_view deviceName) override;
    bool IsRecording(std::string_view deviceName) const override;
    int GetPosition(std::string_view deviceName) override;

    // Whether a file at fromRate can be resampled to toRate (libsamplerate converts by a ratio of at
    // most 256 either way). A rate it cannot is refused by Start.
    static bool CanResample(int fromRate, int toRate);
    // The file's rate and its length in frames at that rate.
    int FileSampleRate() const { return fileRate_; }
    std::int64_t FileFrames() const { return static_cast<std::int64_t>(fileSamples_.size()); }

private:
    bool Names(std::string_view deviceName) const { return deviceName.empty() || deviceName == deviceName_; }
    // The file at the given rate, resampled once per rate.
    const std::vector<float>& FileAt(int frequency);
    // Writes the frames recorded since the last call into the clip.
    void Record();

    const Time& time_;
    const std::string deviceName_;
    std::vector<float> fileSamples_;  // mono, at fileRate_
    int fileRate_ = 0;
    std::map<int, std::vector<float>> resampled_;
    std::vector<float> segment_;  // reused for writes into the clip

    std::shared_ptr<AudioClip> clip_;
    const std::vector<float>* source_ = nullptr;  // the file at the clip's rate
    std::chrono::nanoseconds startedAt_{0};
    std::int64_t recorded_ = 0;  // frames written since the start, not wrapped
    bool loop_ = false;
    bool recording_ = false;
};

}  // namespace companion
