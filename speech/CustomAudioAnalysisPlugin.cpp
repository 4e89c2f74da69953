/*
 * Gives the lip-sync component on the same object a level function that reads one sample per frame
 * of interleaved audio.
 */
#include "speech/CustomAudioAnalysisPlugin.h"

#include <cstddef>

#include "platform/engine/SceneObject.h"
#include "platform/engine/audio/LipSync.h"

namespace companion {

float CustomAudioAnalysisPlugin::CalcSimpleMaxPeakValue(int channels, std::span<const float> audioData) {
    const std::size_t step = channels > 1 ? static_cast<std::size_t>(channels) : 1;
    float peak = 0.0f;
    // With two channels, 0.1, 0.9, 0.3, 0.8 is read at indexes 0 and 2, giving 0.3.
    for (std::size_t i = 0; i < audioData.size(); i += step) {
        if (audioData[i] > peak) peak = audioData[i];
    }
    return peak;
}

void CustomAudioAnalysisPlugin::Start() {
    if (auto* lipSync = GetObject().GetComponent<LipSync>()) lipSync->audioAnalyzer = &CalcSimpleMaxPeakValue;
}

}  // namespace companion
