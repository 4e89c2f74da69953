#pragma once
// Wires the avatars in two steps: WireAvatars makes the avatars of the scene data (each inactive,
// with its animator, properties and camera target) under "Characters"; WireAvatarAnimation, once
// the voice exists, gives every avatar lip-sync on the voice and makes the animation controller
// that shows the profile's avatar when the wizard closes.
//
// Threads: main thread only, before the scene loads.

#include <vector>

#include "app/SceneAvatar.h"

namespace companion {

class AudioSource;
class CharacterAnimationController;
class ConfigurationManager;
class Scene;
class SceneObject;
class SetupMenu;
class TextToSpeech;

struct AvatarParts {
    SceneObject* Characters = nullptr;
    CharacterAnimationController* Animation = nullptr;
};

AvatarParts WireAvatars(Scene& scene, const std::vector<SceneAvatar>& avatars);
void WireAvatarAnimation(Scene& scene, AvatarParts& avatars, TextToSpeech& textToSpeech, AudioSource& voice,
                         SetupMenu* menu, ConfigurationManager* configuration);

}  // namespace companion
