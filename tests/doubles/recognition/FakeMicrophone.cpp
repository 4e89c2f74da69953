/*
 * Plays a recording device in memory: a start makes a clip, recorded samples land in it at a
 * moving write position, and an end stops the recording but keeps the clip. The recording state
 * belongs to the name given to the last successful start.
 */
#include "tests/doubles/recognition/FakeMicrophone.h"

#include <algorithm>
#include <stdexcept>

namespace companion {

FakeMicrophone::FakeMicrophone() : devices_{{"Fake microphone", {16000, 48000}}} {}

std::vector<std::string> FakeMicrophone::Devices() const {
    std::vector<std::string> names;
    for (const auto& device : devices_) names.push_back(device.name);
    return names;
}

bool FakeMicrophone::Known(std::string_view deviceName) const {
    // The empty name stands for the default device, which exists as long as one device is listed.
    if (deviceName.empty()) return !devices_.empty();
    for (const auto& device : devices_) {
        if (device.name == deviceName) return true;
    }
    return false;
}

MicrophoneCapabilities FakeMicrophone::GetDeviceCaps(std::string_view deviceName) const {
    if (deviceName.empty()) return defaultCapabilities_;
    for (const auto& device : devices_) {
        if (device.name == deviceName) return device.capabilities;
    }
    return {};
}

std::shared_ptr<AudioClip> FakeMicrophone::Start(std::string_view deviceName, bool loop, int lengthSec, int frequency) {
    // Logged before the name is checked, so a refused start is counted as well; it leaves the
    // current clip and recording untouched.
    starts_.push_back({std::string(deviceName), loop, lengthSec, frequency});
    if (!Known(deviceName)) return nullptr;
    // Without a fixed clip size, 2 s at 16000 Hz gives 32000 frames.
    clip_ =
        AudioClip::Create("Microphone", clipFrames_ > 0 ? clipFrames_ : lengthSec * frequency, channels_, frequency);
    recordingDevice_ = std::string(deviceName);
    recording_ = true;
    position_ = 0;
    return clip_;
}

void FakeMicrophone::End(std::string_view deviceName) {
    ++ends_;
    if (deviceName == recordingDevice_) recording_ = false;
}

bool FakeMicrophone::IsRecording(std::string_view deviceName) const {
    return recording_ && deviceName == recordingDevice_;
}

int FakeMicrophone::GetPosition(std::string_view deviceName) { return IsRecording(deviceName) ? position_ : 0; }

void FakeMicrophone::Record(std::span<const float> interleaved) {
    if (clip_ == nullptr) throw std::logic_error("FakeMicrophone::Record needs a started recording.");
    const auto channels = static_cast<std::size_t>(clip_->Channels());
    if (interleaved.size() % channels != 0) throw std::invalid_argument("FakeMicrophone::Record needs whole frames.");
    std::size_t done = 0;
    // Each pass writes no further than the clip's end. In a mono clip of 10 frames at position 8,
    // 5 samples go in as 2 at frame 8, then 3 at frame 0, which leaves the position at 3.
    while (done < interleaved.size()) {
        const std::size_t room = static_cast<std::size_t>(clip_->Samples() - position_) * channels;
        const std::size_t count = std::min(room, interleaved.size() - done);
        clip_->SetData(interleaved.subspan(done, count), position_);
        done += count;
        position_ = static_cast<int>((position_ + static_cast<int>(count / channels)) % clip_->Samples());
    }
}

}  // namespace companion
