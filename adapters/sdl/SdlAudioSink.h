#pragma once
// The voice on the sound card through SDL2 playback: each block the engine plays is queued on an
// SDL playback device opened at the block's channel count and rate (reopened when they change).
// SDL's queue copies the block, so the engine's buffer is free again at once.
//
// Threads: main thread only (SDL's queue itself is safe against its device thread).

#include <SDL.h>

#include <span>

#include "adapters/sdl/SdlAudioSubsystem.h"
#include "platform/engine/audio/AudioSink.h"

namespace companion {

class SdlAudioSink final : public AudioSink {
public:
    SdlAudioSink() = default;
    ~SdlAudioSink() override;
    SdlAudioSink(const SdlAudioSink&) = delete;
    SdlAudioSink& operator=(const SdlAudioSink&) = delete;

    void Write(std::span<const float> interleaved, int channels, int sampleRate) override;
    // Seconds of sound queued and not yet played.
    double QueuedSeconds() const;
    bool Open() const { return device_ != 0; }

private:
    void Close();

    SdlAudioSubsystem audio_;
    SDL_AudioDeviceID device_ = 0;
    int channels_ = 0;
    int rate_ = 0;
    bool failed_ = false;
};

}  // namespace companion
