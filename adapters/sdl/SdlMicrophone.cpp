/*
 * Records from an SDL capture device into an AudioClip in two steps: SDL's thread appends samples
 * to queue_ through Captured, and the main thread moves them into clip_ with Drain. The clip
 * therefore fills only when GetPosition or GetPositionUpToNow is called. Close hands the slow SDL
 * close to closing_ and FinishClosing joins it, which Start does before it opens the next device.
 */
#include "adapters/sdl/SdlMicrophone.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/engine/audio/AudioClip.h"
#include "platform/log/Log.h"

namespace companion {
SdlMicrophone::SdlMicrophone() = default;

// The join must come before the members go: SDL may run Captured on this object until its device
// is closed, and destroying a joinable thread ends the program.
SdlMicrophone::~SdlMicrophone() {
    Close();
    FinishClosing();
}

std::vector<std::string> SdlMicrophone::Devices() const {
    std::vector<std::string> names;
    if (!audio_.Available()) return names;
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        names.emplace_back(name != nullptr ? name : "");
    }
    return names;
}

int SdlMicrophone::DeviceCount() const { return audio_.Available() ? std::max(0, SDL_GetNumAudioDevices(1)) : 0; }

MicrophoneCapabilities SdlMicrophone::GetDeviceCaps(std::string_view) const { return {}; }

bool SdlMicrophone::Known(std::string_view deviceName) const {
    if (DeviceCount() == 0) return false;
    if (deviceName.empty()) return true;
    const auto names = Devices();
    return std::find(names.begin(), names.end(), deviceName) != names.end();
}

// False once a recording has ended, so the position calls then return 0 whatever the name.
bool SdlMicrophone::Names(std::string_view deviceName) const {
    return recording_ && (deviceName.empty() || deviceName == deviceName_);
}

std::shared_ptr<AudioClip> SdlMicrophone::Start(std::string_view deviceName, bool loop, int lengthSec, int frequency) {
    if (!Known(deviceName)) {
        Log::Error("Microphone: no capture device \"" + std::string(deviceName) + "\"");
        return nullptr;
    }
    // The product is taken in long long so that it cannot wrap, and the limit lets the clip's
    // frame count be computed in int below, for example 10 * 16000 = 160000.
    if (lengthSec <= 0 || frequency <= 0 || static_cast<long long>(lengthSec) * frequency > 0x7fffffffLL) {
        Log::Error("Microphone: cannot record " + std::to_string(lengthSec) + " s at " + std::to_string(frequency) +
                   " Hz");
        return nullptr;
    }
    Close();
    // One device at a time: the last one's callback is over before this one's queue fills.
    FinishClosing();
    SDL_AudioSpec wanted{};
    wanted.freq = frequency;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = CapturePeriodFrames;
    wanted.callback = &SdlMicrophone::Captured;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    const std::string name(deviceName);
    device_ = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 1, &wanted, &obtained, 0);
    if (device_ == 0) {
        Log::Error(std::string("Microphone: cannot open the capture device: ") + SDL_GetError());
        return nullptr;
    }
    // The default device answers to its own name too.
    deviceName_ = name.empty() ? Devices().front() : name;
    clip_ = AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency);
    position_ = 0;
    loop_ = loop;
    recording_ = true;
    {
        // Set before the device is unpaused, or Captured could drop the first periods.
        std::lock_guard lock(queueMutex_);
        accepting_ = true;
    }
    SDL_PauseAudioDevice(device_, 0);
    return clip_;
}

void SdlMicrophone::Captured(void* self, Uint8* stream, int length) {
    auto& microphone = *static_cast<SdlMicrophone*>(self);
    const auto* samples = reinterpret_cast<const float*>(stream);
    // SDL gives the length in bytes: 1024 bytes are 256 mono samples.
    const std::size_t count = static_cast<std::size_t>(length) / sizeof(float);
    {
        std::lock_guard lock(microphone.queueMutex_);
        if (!microphone.accepting_) return;
        microphone.queue_.insert(microphone.queue_.end(), samples, samples + count);
        ++microphone.periodsCaptured_;
    }
    microphone.captured_.notify_all();
}

void SdlMicrophone::Drain() {
    drained_.clear();
    {
        std::lock_guard lock(queueMutex_);
        // Swapping keeps the lock short, as the copy into the clip happens outside it, and lets
        // both vectors reuse their storage.
        drained_.swap(queue_);
    }
    std::span<const float> rest(drained_);
    const int length = clip_->Samples();
    while (!rest.empty() && recording_) {
        const int room = length - position_;
        // With 100 frames of room left in a looping clip and 256 drained, the first pass writes
        // 100 and wraps, and the second writes 156 from position 0.
        const int take = static_cast<int>(std::min<std::size_t>(rest.size(), static_cast<std::size_t>(room)));
        clip_->SetData(rest.first(static_cast<std::size_t>(take)), position_);
        rest = rest.subspan(static_cast<std::size_t>(take));
        position_ += take;
        if (position_ >= length) {
            if (loop_) {
                position_ = 0;
            } else {
                // A plain recording stops at the end of its clip, with its position there.
                Close();
                recording_ = false;
            }
        }
    }
}

int SdlMicrophone::GetPosition(std::string_view deviceName) {
    if (!Names(deviceName)) return 0;
    Drain();
    return position_;
}

int SdlMicrophone::GetPositionUpToNow(std::string_view deviceName) {
    if (!Names(deviceName)) return 0;
    {
        // The next period to arrive is the one being captured now.
        std::unique_lock lock(queueMutex_);
        // The count is compared, not the queue, which may already hold earlier periods. If no
        // period arrives in time, Drain still takes what is there.
        const std::uint64_t before = periodsCaptured_;
        captured_.wait_for(lock, CatchUpBound, [&] { return periodsCaptured_ != before; });
    }
    Drain();
    return position_;
}

// Samples not yet drained are discarded by Close, so a caller that wants them must read the
// position first.
void SdlMicrophone::End(std::string_view deviceName) {
    if (!Names(deviceName)) return;
    Close();
    recording_ = false;
}

bool SdlMicrophone::IsRecording(std::string_view deviceName) const { return Names(deviceName); }

void SdlMicrophone::Close() {
    {
        // From here on the callback adds nothing, though SDL may still run it until the close.
        std::lock_guard lock(queueMutex_);
        accepting_ = false;
        queue_.clear();
    }
    if (device_ == 0) return;
    // Assigning to a thread that is still joinable would terminate the program, so an earlier
    // close is joined first.
    FinishClosing();
    closing_ = std::thread([device = device_] { SDL_CloseAudioDevice(device); });
    device_ = 0;
}

void SdlMicrophone::FinishClosing() {
    if (closing_.joinable()) closing_.join();
}

}  // namespace companion
