/*
 * Turns elapsed engine time into a frame position and hands the clip's frames to the group's sink
 * up to that position. Two counters drive it: ElapsedFrames, derived from startedAt_, says what
 * has sounded, and flushed_ says what the sink was given, which may run ahead. Play resets both
 * and LateUpdate advances the second through FlushAhead and Flush. Neither counter wraps when
 * looping; the wrap is applied where samples are read.
 */
#include "platform/engine/audio/AudioSource.h"

#include <algorithm>

#include "platform/engine/Time.h"
#include "platform/engine/audio/AudioOutputGroup.h"
#include "platform/engine/audio/AudioSink.h"

namespace companion {

namespace {

constexpr std::int64_t NanosPerSecond = 1'000'000'000;

}  // namespace

void AudioSource::Play() {
    // Stop has to run while startedAt_ and flushed_ still describe the old run, so that its
    // unplayed lead is dropped.
    if (playing_) Stop();
    if (!clip) return;
    startedAt_ = GetTime().UnscaledElapsed().count();
    flushed_ = 0;
    playing_ = true;
    // A device finds its first period queued when it next pulls, not a frame later.
    FlushAhead();
}

void AudioSource::Stop() {
    if (!playing_) return;
    if (clip) {
        const std::int64_t elapsed = ElapsedFrames();
        const std::int64_t sounded = loop ? elapsed : std::min<std::int64_t>(elapsed, clip->Samples());
        // More was written than has sounded, so the sink forgets the lead and the Flush below does
        // nothing. Otherwise that Flush delivers the frames sounded since the last update.
        if (flushed_ > sounded) {
            if (AudioSink* sink = Sink()) sink->DropUnplayed();
        }
        Flush(sounded);
    }
    playing_ = false;
}

bool AudioSource::IsPlaying() const {
    if (!playing_ || !clip) return false;
    // An empty looping clip counts as not playing, which also keeps GetOutputData from taking a
    // remainder by zero.
    return loop ? clip->Samples() > 0 : clip->IsStreaming() || ElapsedFrames() < clip->Samples();
}

double AudioSource::Time() const {
    if (!IsPlaying() || clip->Samples() == 0) return 0.0;
    const std::int64_t frames = ElapsedFrames() % clip->Samples();
    return static_cast<double>(frames) / clip->Frequency();
}

std::int64_t AudioSource::ElapsedFrames() const {
    // Split into whole seconds and the rest so that a long run cannot overflow.
    const std::int64_t elapsed = std::max<std::int64_t>(0, GetTime().UnscaledElapsed().count() - startedAt_);
    const std::int64_t rate = clip->Frequency();
    // 1.5 s at 24000 Hz gives 24000 from the whole second plus 12000 from the rest, 36000 frames.
    return (elapsed / NanosPerSecond) * rate + (elapsed % NanosPerSecond) * rate / NanosPerSecond;
}

int AudioSource::GetOutputData(std::span<float> interleaved) const {
    std::fill(interleaved.begin(), interleaved.end(), 0.0f);
    if (!clip) return 1;
    const int channels = clip->Channels();
    if (!IsPlaying()) return channels;
    const std::int64_t samples = clip->Samples();
    const std::int64_t position = ElapsedFrames();
    const auto frames = static_cast<std::int64_t>(interleaved.size() / static_cast<std::size_t>(channels));
    const auto data = clip->Data();
    for (std::int64_t i = 0; i < frames; ++i) {
        // The buffer ends at the current position. At position 100 with room for 512 frames, the
        // first 412 fall before the start and stay zero, and the last 100 get frames 0 to 99.
        std::int64_t frame = position - frames + i;
        if (frame < 0) continue;
        if (loop) frame %= samples;
        if (frame >= samples) continue;
        for (int c = 0; c < channels; ++c) {
            interleaved[static_cast<std::size_t>(i * channels + c)] =
                data[static_cast<std::size_t>(frame * channels + c)] * volume;
        }
    }
    return channels;
}

void AudioSource::LateUpdate() {
    if (!playing_ || !clip) return;
    FlushAhead();
    // Checked after the flush, so the clip's last frames reach the sink before playback ends.
    if (!loop && !clip->IsStreaming() && ElapsedFrames() >= clip->Samples()) playing_ = false;
}

void AudioSource::OnDisable() { Stop(); }

AudioSink* AudioSource::Sink() const {
    return outputAudioMixerGroup != nullptr ? outputAudioMixerGroup->sink : nullptr;
}

void AudioSource::FlushAhead() {
    const std::int64_t elapsed = ElapsedFrames();
    std::int64_t upTo = elapsed;
    if (const AudioSink* sink = Sink()) {
        upTo = std::max(upTo, flushed_ + sink->FramesWanted(clip->Channels(), clip->Frequency()));
    }
    // Capping at the clip's length leaves flushed_ at the end of what has arrived. With 1000
    // frames flushed, 1200 elapsed and 480 wanted, the target is 1480; a stream holding 1300 stops
    // there, and later audio continues from frame 1300.
    Flush(loop ? upTo : std::min<std::int64_t>(upTo, clip->Samples()));
}

void AudioSource::Flush(std::int64_t upTo) {
    if (upTo <= flushed_) return;
    AudioSink* sink = Sink();
    if (sink == nullptr || clip->Samples() == 0) {
        // Counted as given although nobody received it, so a sink attached midway starts at the
        // current position instead of getting a backlog.
        flushed_ = upTo;
        return;
    }
    const int channels = clip->Channels();
    const std::int64_t samples = clip->Samples();
    const float gain = outputAudioMixerGroup->mute ? 0.0f : volume * outputAudioMixerGroup->volume;
    const auto data = clip->Data();
    block_.resize(static_cast<std::size_t>((upTo - flushed_) * channels));
    for (std::int64_t frame = flushed_; frame < upTo; ++frame) {
        const std::int64_t from = frame % samples;
        for (int c = 0; c < channels; ++c) {
            block_[static_cast<std::size_t>((frame - flushed_) * channels + c)] =
                data[static_cast<std::size_t>(from * channels + c)] * gain;
        }
    }
    flushed_ = upTo;
    sink->Write(block_, channels, clip->Frequency());
}

}  // namespace companion
