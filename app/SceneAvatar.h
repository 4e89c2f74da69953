#pragma once
// One avatar of the scene data: the name of its scene object (what a profile's UsedAvatartName
// names) and the neural voice that speaks English for it. CompanionScene::Avatars lists them.
// A plain value.

#include <string>

namespace companion {

struct SceneAvatar {
    std::string name;
    std::string voiceName;
};

}  // namespace companion
