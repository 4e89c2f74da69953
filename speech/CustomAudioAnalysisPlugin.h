#pragma once
// The app's level analysis for the lip-sync component beside it on an avatar: when first started
// it puts CalcSimpleMaxPeakValue in place of the lip-sync's analysis callback. The level is the
// largest sample of the first channel; negative samples never raise it, so silence, an empty buffer
// and a buffer of non-positive samples all give 0. The callback allocates nothing.
// Main thread only; CalcSimpleMaxPeakValue itself is pure and safe from any thread.

#include <span>

#include "platform/engine/Component.h"

namespace companion {

class CustomAudioAnalysisPlugin : public Component {
public:
    // channels is at least 1 (the lip-sync passes the playing clip's count); a lower count is read
    // as 1, so the scan always ends.
    static float CalcSimpleMaxPeakValue(int channels, std::span<const float> audioData);

protected:
    void Start() override;
};

}  // namespace companion
