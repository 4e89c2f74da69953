#pragma once
// The voice on the sound card through SDL2 playback: the blocks the engine plays are queued on an
// SDL playback device opened at the block's channel count and rate (reopened when they change).
// SDL's queue copies each block, so the engine's buffer is free again at once.
//
// The device pulls a period at a time on its own thread, and a pull that finds less than a period
// queued is padded with silence: a hole in the voice. So the sink asks its sources for a lead
// (FramesWanted): a period, plus the longest gap between two frames it rides out. A source writes
// it at Play, so the first pull after Play already finds its period, and then keeps it up frame by
// frame; the lead follows what is really queued, so a device clock a little faster than the
// engine's does not eat it. A smaller period shortens the wait for the first pull after Play.
//
// Threads: main thread only (SDL's queue itself is safe against its device thread).

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <span>

#include "adapters/sdl/SdlAudioSubsystem.h"
#include "platform/engine/audio/AudioSink.h"

namespace companion {

class SdlAudioSink final : public AudioSink {
public:
    // Frames the device pulls at a time (bench/voice_latency measures the choice).
    static constexpr int DefaultPeriodFrames = 256;
    // The longest gap between two frames that still never leaves the device short.
    static constexpr std::chrono::milliseconds FrameGapAllowance{100};

    explicit SdlAudioSink(int periodFrames = DefaultPeriodFrames);
    ~SdlAudioSink() override;
    SdlAudioSink(const SdlAudioSink&) = delete;
    SdlAudioSink& operator=(const SdlAudioSink&) = delete;

    void Write(std::span<const float> interleaved, int channels, int sampleRate) override;
    std::int64_t FramesWanted(int channels, int sampleRate) const override;
    void DropUnplayed() override;

    // Seconds of sound queued and not yet played.
    double QueuedSeconds() const;
    bool Open() const { return device_ != 0; }
    int PeriodFrames() const { return periodFrames_; }

private:
    std::int64_t QueuedFrames() const;
    void Close();

    SdlAudioSubsystem audio_;
    const int periodFrames_;
    SDL_AudioDeviceID device_ = 0;
    int channels_ = 0;
    int rate_ = 0;
    bool failed_ = false;
};

}  // namespace companion
