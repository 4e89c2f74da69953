#pragma once
// The sound card's microphones through SDL2 audio capture. Devices() lists SDL's capture devices
// (none when the driver has no capture, which the app reports as a missing microphone). A recording
// opens the device as 32-bit float mono at the asked rate; SDL's device thread queues what it
// captures, and GetPosition (on the main thread) moves the queue into the clip, wrapping for a
// looping recording and stopping at the end of a plain one.
//
// The device hands over a period at a time, so at any moment up to a period of what was said is
// still on the device. GetPositionUpToNow (the release) waits for that period to arrive, at most
// CatchUpBound; a short period keeps the wait short.
//
// Ending a recording does not wait for SDL: its close waits for the device thread to finish the
// period it is capturing (up to a period), which would hold the frame that ends a press. The
// device stops delivering at once and is closed on a thread of the microphone's own; the next
// recording opens only after that close.
//
// Threads: every public call on the main thread; the capture callback runs on SDL's thread and
// touches nothing but the mutex-guarded queue, its count and the flag that it may add to them; the
// closing thread only closes its device.

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "adapters/sdl/SdlAudioSubsystem.h"
#include "platform/engine/microphone/Microphone.h"

namespace companion {

class SdlMicrophone final : public Microphone {
public:
    // Frames the device captures at a time: 16 ms at the 16 kHz of speech recognition.
    static constexpr int CapturePeriodFrames = 256;
    // The longest a release waits for the period in progress (a device that stopped delivering).
    static constexpr std::chrono::milliseconds CatchUpBound{100};

    SdlMicrophone();
    ~SdlMicrophone() override;

    std::vector<std::string> Devices() const override;
    int DeviceCount() const override;
    // SDL converts to any rate asked for.
    MicrophoneCapabilities GetDeviceCaps(std::string_view deviceName) const override;

    std::shared_ptr<AudioClip> Start(std::string_view deviceName, bool loop, int lengthSec, int frequency) override;
    void End(std::string_view deviceName) override;
    bool IsRecording(std::string_view deviceName) const override;
    int GetPosition(std::string_view deviceName) override;
    int GetPositionUpToNow(std::string_view deviceName) override;

private:
    static void Captured(void* self, Uint8* stream, int length);
    bool Known(std::string_view deviceName) const;
    bool Names(std::string_view deviceName) const;
    void Close();
    void FinishClosing();
    void Drain();

    SdlAudioSubsystem audio_;
    SDL_AudioDeviceID device_ = 0;
    std::string deviceName_;
    std::shared_ptr<AudioClip> clip_;
    int position_ = 0;
    bool loop_ = false;
    bool recording_ = false;

    std::mutex queueMutex_;
    std::condition_variable captured_;
    std::vector<float> queue_;           // guarded by queueMutex_
    std::uint64_t periodsCaptured_ = 0;  // guarded by queueMutex_
    bool accepting_ = false;             // guarded by queueMutex_; the open device may deliver
    std::vector<float> drained_;         // main thread; swapped with queue_
    std::thread closing_;                // main thread; the last device's close
};

}  // namespace companion
