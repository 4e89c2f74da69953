#pragma once
// Plays an AudioClip: Play starts it from the beginning, Stop ends it, IsPlaying tells whether it
// still sounds (a clip that reached its end without `loop` does not; a streamed clip still open
// does: it sounds on as its audio arrives, and what arrives late is written on from where the sink
// left off, so nothing of it is skipped).
//
// Playback follows engine time, so it is exact under a manual clock: a clip started in a frame
// sounds from that frame's start and its position is the unscaled time elapsed since (the time
// scale does not slow speech down). A clip of L seconds reports IsPlaying() in every frame that
// starts less than L seconds after the frame it was started in, and not afterwards. At the end of
// each frame (LateUpdate) the samples played since the last frame go to the output group's sink,
// scaled by the source's and the group's volume, or as silence when the group is muted; a sink
// that asks for a lead (a device) also gets that much ahead, from Play on, and loses what was
// ahead when the source is stopped before its end.
//
// GetOutputData gives what is sounding now: the last frames before the current position, as a
// lip-sync reads them. It allocates nothing.
// Main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/audio/AudioClip.h"

namespace companion {

class AudioOutputGroup;
class AudioSink;

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;
    // Not owned; null plays to nowhere.
    AudioOutputGroup* outputAudioMixerGroup = nullptr;

    // Starts the clip from its beginning (restarts a playing one). Without a clip nothing plays.
    void Play();
    void Stop();
    bool IsPlaying() const;
    // Position in seconds within the clip (wrapped when looping); 0 when not playing.
    double Time() const;

    // Fills `interleaved` with the frames that sounded just before the current position, as many as
    // fit whole; zeros where nothing sounded. Returns the clip's channel count (1 when there is no
    // clip). Scaled by the source's volume.
    int GetOutputData(std::span<float> interleaved) const;

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    // Frames elapsed since the start, not wrapped; the frame count of the current position.
    std::int64_t ElapsedFrames() const;
    // Writes what has sounded by now and the lead the sink asks for.
    void FlushAhead();
    void Flush(std::int64_t upTo);
    AudioSink* Sink() const;

    bool playing_ = false;
    std::int64_t startedAt_ = 0;  // unscaled engine time of the start, in nanoseconds
    std::int64_t flushed_ = 0;    // frames already given to the sink
    std::vector<float> block_;    // reused for sink writes
};

}  // namespace companion
