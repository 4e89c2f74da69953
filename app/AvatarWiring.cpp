/*
 * Builds the avatars from plain scene data and later ties them to the voice. The work is split
 * because the avatars are created before the speech components exist: WireAvatars returns an
 * AvatarParts with only Characters set, and WireAvatarAnimation walks the children of that
 * container and fills in Animation.
 */
#include "app/AvatarWiring.h"

#include "avatar/AvatarAnimatorAsset.h"
#include "avatar/AvatarFace.h"
#include "avatar/CharacterAnimationController.h"
#include "avatar/CharacterProperties.h"
#include "avatar/FeelingPreview.h"
#include "config/ConfigurationManager.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/animation/CharacterAppearance.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/audio/LipSync.h"
#include "platform/wizard/SetupMenu.h"
#include "speech/CustomAudioAnalysisPlugin.h"
#include "speech/TextToSpeech.h"

namespace companion {

AvatarParts WireAvatars(Scene& scene, const std::vector<SceneAvatar>& avatars) {
    AvatarParts parts;
    parts.Characters = &scene.CreateObject("Characters");
    // One asset is built before the loop and given to each animator.
    const auto animatorAsset = AvatarAnimatorAsset::Build();
    for (const SceneAvatar& data : avatars) {
        SceneObject& avatar = parts.Characters->CreateChild(data.name);
        auto& animator = avatar.AddComponent<Animator>();
        animator.runtimeAnimatorController = animatorAsset;
        avatar.AddComponent<CharacterProperties>().VoiceName = data.voiceName;
        avatar.AddComponent<CharacterAppearance>().look = data.look;
        avatar.AddComponent<AvatarFace>();
        // No position is set here; WireAvatarMotion looks the child up by this name and raises it
        // to the face.
        avatar.CreateChild("CameraTarget");
        avatar.SetActive(false);
    }
    return parts;
}

// Characters must come from WireAvatars, as it is dereferenced unchecked. The menu and the
// configuration are handed on as pointers.
void WireAvatarAnimation(Scene& scene, AvatarParts& avatars, TextToSpeech& textToSpeech, AudioSource& voice,
                         SetupMenu* menu, ConfigurationManager* configuration) {
    // Every avatar's mouth follows the voice.
    for (SceneObject* avatar : avatars.Characters->Children()) {
        // The avatars share a single audio source, so no avatar has a voice output of its own.
        auto& lipSync = avatar->AddComponent<LipSync>();
        lipSync.audioSource = &voice;
        avatar->AddComponent<CustomAudioAnalysisPlugin>();
    }
    auto& animation = scene.CreateObject("CharacterAnimationController").AddComponent<CharacterAnimationController>();
    animation.textToSpeech = &textToSpeech;
    animation.BotConfigurationMenuController = menu;
    animation.ConfigurationManager = configuration;
    animation.Characters = avatars.Characters;
    // The link runs both ways: the controller knows the speech component and the speech component
    // knows the controller.
    textToSpeech.CharacterAnimationController = &animation;
    // A developer's panel of feelings, clicked by ui-scripts (nothing draws it).
    scene.CreateObject("FeelingPreview").AddComponent<FeelingPreview>().characterAnimationController = &animation;
    // Written into the caller's struct; until this line Animation is null, and WireAvatarMotion
    // needs it.
    avatars.Animation = &animation;
}

}  // namespace companion
