#pragma once
// One avatar of the scene data: the name of its scene object (what a profile's UsedAvatartName
// names), the neural voice that speaks English for it, and the voice an OpenAI-compatible speech
// server speaks that voice with (--speech-engine openai). CompanionScene::Avatars lists them.
// A plain value.

#include <string>

namespace companion {

struct SceneAvatar {
    std::string name;
    std::string voiceName;
    std::string serverVoice;
};

}  // namespace companion
