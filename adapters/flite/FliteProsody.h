#pragma once
// What flite is told for one line: the voice, the mean pitch and its spread in Hz (0 keeps the
// voice's own) and the duration stretch. FliteVoiceMap makes it from an avatar's voice and the
// line's speaking style. A plain value.

#include <string>

namespace companion {

struct FliteProsody {
    std::string voice;
    float pitchHz = 0.0f;
    float pitchSpreadHz = 0.0f;
    float stretch = 1.0f;

    friend bool operator==(const FliteProsody&, const FliteProsody&) = default;
};

}  // namespace companion
