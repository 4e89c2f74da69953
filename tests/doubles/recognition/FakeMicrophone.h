#pragma once
// FakeMicrophone: the engine's microphone for tests. The test lists the devices with their
// capabilities and the default device's capabilities, and plays the device's part while it
// records: Record writes samples at the write position of the clip (wrapping as a looping
// recording does) and moves the position on; SetPosition moves it without writing. Starts and ends
// are counted, with the arguments of the last start.
// Reading the position, the device count or whether a device records allocates nothing, so the
// physics step can be measured with this double.
// Main thread only, like the interface.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/microphone/Microphone.h"

namespace companion {

class FakeMicrophone final : public Microphone {
public:
    struct Device {
        std::string name;
        MicrophoneCapabilities capabilities;
    };
    struct StartCall {
        std::string deviceName;
        bool loop = false;
        int lengthSec = 0;
        int frequency = 0;
    };

    // One device named "Fake microphone" whose capabilities are the default's.
    FakeMicrophone();

    void SetDevices(std::vector<Device> devices) { devices_ = std::move(devices); }
    void SetDefaultCapabilities(MicrophoneCapabilities capabilities) { defaultCapabilities_ = capabilities; }
    // The channel count of the clips made from now on.
    void SetChannels(int channels) { channels_ = channels; }
    // Clips of this many frames from now on, whatever length a start asks for (0: as asked), so a
    // test reaches the wrap of a looping recording without 200 s of audio.
    void SetClipFrames(int frames) { clipFrames_ = frames; }

    std::vector<std::string> Devices() const override;
    int DeviceCount() const override { return static_cast<int>(devices_.size()); }
    MicrophoneCapabilities GetDeviceCaps(std::string_view deviceName) const override;
    std::shared_ptr<AudioClip> Start(std::string_view deviceName, bool loop, int lengthSec, int frequency) override;
    void End(std::string_view deviceName) override;
    bool IsRecording(std::string_view deviceName) const override;
    int GetPosition(std::string_view deviceName) override;

    // The device's side: interleaved samples written at the position, which moves past them.
    void Record(std::span<const float> interleaved);
    void SetPosition(int frame) { position_ = frame; }

    const std::shared_ptr<AudioClip>& Clip() const { return clip_; }
    std::size_t StartCount() const { return starts_.size(); }
    const std::vector<StartCall>& Starts() const { return starts_; }
    std::size_t EndCount() const { return ends_; }

private:
    bool Known(std::string_view deviceName) const;

    std::vector<Device> devices_;
    MicrophoneCapabilities defaultCapabilities_{16000, 48000};
    int channels_ = 1;
    int clipFrames_ = 0;
    std::shared_ptr<AudioClip> clip_;
    std::string recordingDevice_;
    bool recording_ = false;
    int position_ = 0;
    std::vector<StartCall> starts_;
    std::size_t ends_ = 0;
};

}  // namespace companion
