#include "adapters/flite/FliteVoiceMap.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace companion {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

struct StyleShape {
    std::string_view style;
    float pitch;    // factor on the voice's pitch
    float spread;   // spread as a fraction of the pitch
    float stretch;  // factor on the voice's pace
};

// Chosen by ear and kept within what stays intelligible (bench/voice_intelligibility): pitch moves
// up to a sixth, the pace up to an eighth.
constexpr std::array<StyleShape, 6> Styles{{
    {"chat", 1.00f, 0.14f, 1.00f},
    {"excited", 1.16f, 0.22f, 0.90f},
    {"friendly", 1.06f, 0.17f, 0.97f},
    {"sad", 0.88f, 0.07f, 1.14f},
    {"hopeful", 1.04f, 0.16f, 1.02f},
    {"whispering", 0.94f, 0.06f, 1.10f},
}};

}  // namespace

FliteVoice FliteVoiceMap::VoiceFor(std::string_view voiceName) const {
    for (const auto& [name, voice] : book_) {
        if (EqualNoCase(name, voiceName)) return voice;
    }
    return book_.empty() ? FliteVoice{} : book_.front().second;
}

float FliteVoiceMap::NaturalPitchHz(std::string_view voice) {
    // Measured on their output: the median pitch of voiced frames.
    if (voice == "cmu_us_rms") return 99.0f;
    if (voice == "cmu_us_awb") return 123.0f;
    return 167.0f;
}

bool FliteVoiceMap::FollowsPitch(std::string_view voice) { return voice != "cmu_us_rms"; }

FliteProsody FliteVoiceMap::ProsodyFor(std::string_view voiceName, std::string_view style) const {
    const FliteVoice voice = VoiceFor(voiceName);
    const StyleShape* shape = &Styles[0];
    for (const auto& entry : Styles) {
        if (EqualNoCase(entry.style, style)) shape = &entry;
    }
    FliteProsody prosody;
    prosody.voice = voice.voice;
    prosody.stretch = voice.stretch * shape->stretch;
    if (FollowsPitch(voice.voice)) {
        const float base = voice.pitchHz > 0.0f ? voice.pitchHz : NaturalPitchHz(voice.voice);
        prosody.pitchHz = base * shape->pitch;
        prosody.pitchSpreadHz = prosody.pitchHz * shape->spread;
    }
    return prosody;
}

}  // namespace companion
