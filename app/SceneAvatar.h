#pragma once
// One avatar of the scene data: the name of its scene object (what a profile's UsedAvatartName
// names), the neural voice that speaks English for it, how the on-device engines render that voice
// (flite's voice with its pitch and pace for English, espeak-ng's variant for Romanian and Spanish),
// the voice an OpenAI-compatible speech server speaks it with (--speech-engine openai), and its look
// (skin, hair, clothes) that the front-end draws. CompanionScene::Avatars lists them; a new avatar is
// one more entry. A plain value.

#include <string>

#include "adapters/espeak/EspeakVariant.h"
#include "adapters/flite/FliteVoice.h"
#include "platform/engine/animation/CharacterAppearance.h"

namespace companion {

struct SceneAvatar {
    std::string name;
    std::string voiceName;
    std::string serverVoice;
    FliteVoice englishVoice;
    EspeakVariant otherLanguages;
    CharacterAppearance::Look look;
};

}  // namespace companion
