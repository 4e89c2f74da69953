#pragma once
// The microphone the scene records from, whose device the composition root may replace between
// presses: the headless app gives it one WAV-file microphone per question, since a WAV-file
// microphone always plays its own file. Every call goes to the current microphone; with none it
// has no device, so a press reports the missing microphone as a phone without one would.
//
// Thread rules: main thread only, like every microphone. Replace a microphone only while it is not
// recording (between turns); the old one is then dropped.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/microphone/Microphone.h"

namespace companion {

class ReplaceableMicrophone final : public Microphone {
public:
    void Replace(std::unique_ptr<Microphone> microphone) { current_ = std::move(microphone); }
    Microphone* Current() const { return current_.get(); }

    std::vector<std::string> Devices() const override {
        return current_ ? current_->Devices() : std::vector<std::string>{};
    }
    int DeviceCount() const override { return current_ ? current_->DeviceCount() : 0; }
    MicrophoneCapabilities GetDeviceCaps(std::string_view deviceName) const override {
        return current_ ? current_->GetDeviceCaps(deviceName) : MicrophoneCapabilities{};
    }
    std::shared_ptr<AudioClip> Start(std::string_view deviceName, bool loop, int lengthSec, int frequency) override {
        return current_ ? current_->Start(deviceName, loop, lengthSec, frequency) : nullptr;
    }
    void End(std::string_view deviceName) override {
        if (current_) current_->End(deviceName);
    }
    bool IsRecording(std::string_view deviceName) const override {
        return current_ && current_->IsRecording(deviceName);
    }
    int GetPosition(std::string_view deviceName) override { return current_ ? current_->GetPosition(deviceName) : 0; }
    int GetPositionUpToNow(std::string_view deviceName) override {
        return current_ ? current_->GetPositionUpToNow(deviceName) : 0;
    }

private:
    std::unique_ptr<Microphone> current_;
};

}  // namespace companion
