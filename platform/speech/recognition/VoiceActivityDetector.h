#pragma once
// Voice activity on 20 ms frames of 16 kHz mono audio, from the frames' energy: a frame is voiced
// when it is louder than the noise floor by a margin (and than an absolute minimum); speech starts
// after three voiced frames in a row and ends after half a second of unvoiced ones. The floor
// follows the unvoiced frames slowly, so steady background noise does not count as speech.
// Not thread-safe: one recognizer thread owns it.

#include <cstdint>
#include <span>

namespace companion {

class VoiceActivityDetector {
public:
    static constexpr int FrameSamples = 320;  // 20 ms at 16 kHz
    static constexpr int StartFrames = 3;
    static constexpr int EndFrames = 25;

    enum class Change { None, SpeechStarted, SpeechEnded };

    // One frame of FrameSamples samples.
    Change Process(std::span<const std::int16_t> frame);
    bool InSpeech() const { return inSpeech_; }
    // Whether the last frame processed was voiced.
    bool LastFrameVoiced() const { return lastVoiced_; }
    void Reset();

private:
    double noiseFloorDb_ = -60.0;
    int voicedRun_ = 0;
    int unvoicedRun_ = 0;
    bool inSpeech_ = false;
    bool lastVoiced_ = false;
};

}  // namespace companion
