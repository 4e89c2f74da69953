#pragma once
// One English voice as flite speaks it for an avatar: which of flite's voices ("cmu_us_slt",
// "cmu_us_rms", "cmu_us_awb"), the mean pitch it speaks at (0 keeps the voice's own) and its pace
// (flite's duration stretch: above 1 slower, below 1 faster). Two avatars sharing a flite voice
// are told apart by these. Scene data; a plain value.

#include <string>

namespace companion {

struct FliteVoice {
    std::string voice = "cmu_us_slt";
    float pitchHz = 0.0f;
    float stretch = 1.0f;

    friend bool operator==(const FliteVoice&, const FliteVoice&) = default;
};

}  // namespace companion
