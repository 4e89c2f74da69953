/*
 * Measures the sound its source is playing and keeps the result as a level and a mouth opening.
 * OnEnable has to size the scratch buffer first. LateUpdate then fills part of it, runs the
 * callback on that part and maps the returned level between the two limits.
 */
#include "platform/engine/audio/LipSync.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Time.h"
#include "platform/engine/audio/AudioSource.h"

namespace companion {

float LipSync::DefaultAnalyzer(int /*channels*/, std::span<const float> audioData) {
    float peak = 0.0f;
    for (const float sample : audioData) peak = std::max(peak, std::abs(sample));
    return peak;
}

void LipSync::OnEnable() {
    buffer_.assign(static_cast<std::size_t>(std::max(sampleFrames, 1)) * MaximumChannels, 0.0f);
    nextAnalysis_ = 0.0;
}

void LipSync::LateUpdate() {
    const double now = GetTime().GameTime();
    if (now < nextAnalysis_) return;
    nextAnalysis_ = now + analysisInterval;

    float level = 0.0f;
    if (audioSource != nullptr && audioAnalyzer) {
        // Raising sampleFrames after enabling has no effect beyond the buffer, which is 4096
        // floats for 512 frames.
        const int frames = std::clamp(sampleFrames, 1, static_cast<int>(buffer_.size() / MaximumChannels));
        const int clipChannels = audioSource->clip ? audioSource->clip->Channels() : 1;
        const int channels = std::clamp(clipChannels, 1, MaximumChannels);
        const std::span<float> window(buffer_.data(), static_cast<std::size_t>(frames * channels));
        const int reported = audioSource->GetOutputData(window);
        level = audioAnalyzer(reported, window);
    }
    level_ = level;
    // With no span between the limits the opening becomes a plain switch, which also avoids
    // dividing by zero.
    if (!(maximumLevel > minimumLevel)) {
        opening_ = level > minimumLevel ? 1.0f : 0.0f;
    } else {
        // With the default limits a level of 0.255 gives 0.245 / 0.49, a half-open mouth.
        opening_ = std::clamp((level - minimumLevel) / (maximumLevel - minimumLevel), 0.0f, 1.0f);
    }
}

}  // namespace companion
