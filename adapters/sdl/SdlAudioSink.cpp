/*
 * Write opens the SDL device, or reopens it when the format changes, and appends each block to
 * SDL's queue. FramesWanted subtracts what is still queued from a target lead, which tells a
 * source how much to add. Both depend on device_, where zero means closed; channels_ and rate_
 * describe the device only while it is nonzero. After a failed open the next Write tries again.
 */
#include "adapters/sdl/SdlAudioSink.h"

#include <algorithm>
#include <string>

#include "platform/log/Log.h"

namespace companion {

// The upper bound also keeps the value within the Uint16 that SDL_AudioSpec uses for samples.
SdlAudioSink::SdlAudioSink(int periodFrames) : periodFrames_(std::clamp(periodFrames, 64, 8192)) {}

SdlAudioSink::~SdlAudioSink() { Close(); }

void SdlAudioSink::Write(std::span<const float> interleaved, int channels, int sampleRate) {
    if (interleaved.empty() || channels <= 0 || sampleRate <= 0 || !audio_.Available()) return;
    if (device_ == 0 || channels != channels_ || sampleRate != rate_) {
        Close();
        SDL_AudioSpec wanted{};
        wanted.freq = sampleRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = static_cast<Uint8>(channels);
        wanted.samples = static_cast<Uint16>(periodFrames_);
        // The null callback selects SDL's queue mode, and allowing no changes makes SDL convert
        // from exactly this format, so the byte arithmetic in QueuedFrames holds.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (device_ == 0) {
            // Said once per format, not once per block.
            if (!failed_) Log::Warning(std::string("No sound output: ") + SDL_GetError());
            failed_ = true;
            return;
        }
        failed_ = false;
        channels_ = channels;
        rate_ = sampleRate;
        // SDL opens devices paused; without this the queue would not be played.
        SDL_PauseAudioDevice(device_, 0);
    }
    if (SDL_QueueAudio(device_, interleaved.data(), static_cast<Uint32>(interleaved.size_bytes())) != 0) {
        Log::Warning(std::string("Sound output: ") + SDL_GetError());
    }
}

std::int64_t SdlAudioSink::FramesWanted(int channels, int sampleRate) const {
    // Without a device there is nothing to keep ahead of: the voice goes nowhere at its own pace.
    if (channels <= 0 || sampleRate <= 0 || !audio_.Available() || failed_) return 0;
    // At 48000 Hz with a period of 256 the lead is 256 + 4800 = 5056 frames; with 1000 queued,
    // 4056 are wanted.
    const std::int64_t lead = periodFrames_ + sampleRate * FrameGapAllowance.count() / 1000;
    // A block in another format reopens the device with an empty queue.
    const bool same = device_ != 0 && channels == channels_ && sampleRate == rate_;
    return std::max<std::int64_t>(0, lead - (same ? QueuedFrames() : 0));
}

void SdlAudioSink::DropUnplayed() {
    if (device_ != 0) SDL_ClearQueuedAudio(device_);
}

std::int64_t SdlAudioSink::QueuedFrames() const {
    if (device_ == 0) return 0;
    return static_cast<std::int64_t>(SDL_GetQueuedAudioSize(device_) / (sizeof(float) * channels_));
}

double SdlAudioSink::QueuedSeconds() const { return device_ == 0 ? 0.0 : static_cast<double>(QueuedFrames()) / rate_; }

void SdlAudioSink::Close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

}  // namespace companion
