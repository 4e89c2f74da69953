#pragma once
// Shows the avatar the user chose and drives its animation state machine. Each spoken line hands
// over its feeling, an explicit animation id, or both; the controller turns them into values of the
// three integer parameters "BaseAnimations", "NoArmsAnimations" and "NoHandsAnimations", choosing
// uniformly at random where a feeling has several animations.
//
// - SetupUserAvatar (on every close of the setup wizard): activates the child of `Characters` named
//   as the profile's avatar and deactivates the others, takes that avatar's Animator, binds the
//   walking component to it and points the camera at its "CameraTarget" child. With no match all
//   avatars are inactive and `animator` keeps its value.
// - PlayFeelingAnimation: ignored while the avatar walks back or a dance runs; a feeling picks the
//   animation by the table of Be... methods; without a feeling, the animation id is applied to the
//   parameter of its enumeration (base, or a layer over the idle base). A line's feeling also
//   goes to the active avatar's AvatarFace, walking and dancing or not, and the end of speech
//   lets the face relax.
// - When the companion stops speaking during a talking animation (801, 802) it returns to idle.
// - EnteredGeneric (the named message "EnteredGeneric", sent when the state machine re-enters its
//   generic state) ends a dance's protection.
// Before an avatar is set up there is no animator and every call changes nothing.
//
// Main thread only: the playback frame step, the wizard's event and the speech-end event all arrive
// there. Its subscriptions end with it.

#include <cstdint>
#include <optional>
#include <random>
#include <span>

#include "avatar/AnimationIds.h"
#include "conversation/ResponseFeeling.h"
#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class Animator;
class AvatarFace;
class AvatarWalker;
class CameraTargetFollower;
class ConfigurationManager;
class SceneObject;
class SetupMenu;
class TextToSpeech;

class CharacterAnimationController : public Component {
public:
    // Scene references.
    SceneRef<Animator> animator;
    SceneRef<companion::TextToSpeech> textToSpeech;
    SceneRef<AvatarWalker> MoveTowardsTarget;
    SceneRef<CameraTargetFollower> CameraFallow;
    SceneRef<SetupMenu> BotConfigurationMenuController;
    SceneRef<companion::ConfigurationManager> ConfigurationManager;
    SceneRef<SceneObject> Characters;

    void SetupUserAvatar();
    void PlayFeelingAnimation(std::optional<ResponseFeeling> responseFeeling,
                              std::optional<AnimationId> responseAnimation);

    void BeHappy();
    void BeUpset();
    void BeExcited();
    void BeSurprised();
    void BeBored();
    void BeFunny();
    void BeShy();
    void BeFlirty();
    void BeConfident();
    void BePreachy(std::optional<AnimationId> responseAnimation);
    void BeNeutral();
    void Dance();

    void EnteredGeneric() { _anIndisturbableAnimationIsRunning = false; }
    bool AnIndisturbableAnimationIsRunning() const { return _anIndisturbableAnimationIsRunning; }

    // The operations on a given state machine; a null one is left alone.
    static void ChangeBaseAnimations(Animator* animator, int baseAnimationState);
    static void ChangeNoArmsAnimations(Animator* animator, int noArmsState);
    static void ChangeNoHandsAnimations(Animator* animator, int noHandsSate);
    static void GoToIdle(Animator* animator);
    static void Walk(Animator* animator);
    void GoToIdle() { GoToIdle(animator); }

    // Makes the random choices repeatable (tests); otherwise they are seeded from the device.
    void SeedRandom(std::uint32_t seed) { random_.seed(seed); }

protected:
    void Awake() override;
    void OnEnable() override;

private:
    // Sets the base animation to one of the ids, chosen uniformly, and clears both layers.
    void PlayOneOf(std::span<const int> ids);
    void ClearLayers();
    void OnPlayingSoundStopped();
    AvatarFace* ActiveFace() const;

    bool _anIndisturbableAnimationIsRunning = false;
    std::mt19937 random_{std::random_device{}()};
    bool firstEnableDone_ = false;
    Subscription menuClosedSubscription_;
    Subscription soundStoppedSubscription_;
};

}  // namespace companion
