#pragma once
// Moves a character's mouth with the voice: once per frame it samples what its audio source is
// playing, hands the channel count and a buffer of interleaved samples to the analysis callback
// and turns the level the callback returns into a mouth opening between 0 and 1.
//
// The callback is replaceable (the app puts its own in place when it starts); the default returns
// the largest absolute sample. Opening: levels at or below `minimumLevel` close the mouth, levels at
// or above `maximumLevel` open it fully, linear in between. `analysisInterval` spaces analyses in
// scaled game time (0: every frame); between analyses the opening holds. The buffer holds
// `sampleFrames` frames; it is sized when the component is enabled, so analyses allocate nothing.
// Main thread only; the callback runs on the main thread.

#include <functional>
#include <span>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class AudioSource;

using AudioAnalysisCallback = std::function<float(int channels, std::span<const float> audioData)>;

class LipSync : public Component {
public:
    // The largest channel count a buffer is sized for.
    static constexpr int MaximumChannels = 8;

    SceneRef<AudioSource> audioSource;
    AudioAnalysisCallback audioAnalyzer = DefaultAnalyzer;
    int sampleFrames = 512;
    float minimumLevel = 0.01f;
    float maximumLevel = 0.5f;
    double analysisInterval = 0.0;

    // The last level the callback returned, and the mouth opening made from it.
    float Level() const { return level_; }
    float MouthOpening() const { return opening_; }

    static float DefaultAnalyzer(int channels, std::span<const float> audioData);

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    std::vector<float> buffer_;
    double nextAnalysis_ = 0.0;
    float level_ = 0.0f;
    float opening_ = 0.0f;
};

}  // namespace companion
