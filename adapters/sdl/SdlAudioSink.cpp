/*
 * Plays float audio by queueing blocks on an SDL device. Write opens the device when none is open
 * or the format changes, and drops the block if that fails, trying again with the next one.
 */
#include "adapters/sdl/SdlAudioSink.h"

#include <string>

#include "platform/log/Log.h"

namespace companion {

SdlAudioSink::~SdlAudioSink() { Close(); }

void SdlAudioSink::Write(std::span<const float> interleaved, int channels, int sampleRate) {
    if (interleaved.empty() || channels <= 0 || sampleRate <= 0 || !audio_.Available()) return;
    if (device_ == 0 || channels != channels_ || sampleRate != rate_) {
        Close();
        SDL_AudioSpec wanted{};
        wanted.freq = sampleRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = static_cast<Uint8>(channels);
        wanted.samples = 1024;
        // No callback is given, so SDL plays from its queue. Allowing no format changes makes SDL
        // convert for the hardware, so blocks can be queued as they come.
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
        // SDL opens devices paused; without this the queue would grow in silence.
        SDL_PauseAudioDevice(device_, 0);
    }
    if (SDL_QueueAudio(device_, interleaved.data(), static_cast<Uint32>(interleaved.size_bytes())) != 0) {
        Log::Warning(std::string("Sound output: ") + SDL_GetError());
    }
}

double SdlAudioSink::QueuedSeconds() const {
    if (device_ == 0) return 0.0;
    // Divides by the bytes in one second: 48000 queued bytes of mono at 24000 Hz are 48000 / 96000
    // = 0.5 s.
    return static_cast<double>(SDL_GetQueuedAudioSize(device_)) / (sizeof(float) * channels_ * rate_);
}

void SdlAudioSink::Close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

}  // namespace companion
