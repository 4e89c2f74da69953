#pragma once
// One avatar of the scene data: the name of its scene object (what a profile's UsedAvatartName
// names), the neural voice that speaks English for it and how the on-device engines render that
// voice: flite's voice with its pitch and pace for English, espeak-ng's variant for Romanian and
// Spanish. CompanionScene::Avatars lists them. A plain value.

#include <string>

#include "adapters/espeak/EspeakVariant.h"
#include "adapters/flite/FliteVoice.h"

namespace companion {

struct SceneAvatar {
    std::string name;
    std::string voiceName;
    FliteVoice englishVoice;
    EspeakVariant otherLanguages;
};

}  // namespace companion
