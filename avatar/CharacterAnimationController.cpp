/*
 * Turns feelings and animation ids into values of three animator parameters, and rebinds the
 * animator, walker and camera when the setup menu closes. PlayFeelingAnimation is the guarded
 * entry: it updates the face, stops if the avatar is walking or dancing, and otherwise picks one
 * Be... method or applies the id. Those methods and the static helpers write the parameters
 * without that check, so calling them directly can interrupt a walk or a dance. All of it depends
 * on `animator`, which SetupUserAvatar replaces.
 */
#include "avatar/CharacterAnimationController.h"

#include <array>

#include "avatar/AvatarFace.h"
#include "avatar/AvatarWalker.h"
#include "avatar/CameraTargetFollower.h"
#include "config/ConfigurationManager.h"
#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/animation/Animator.h"
#include "platform/wizard/SetupMenu.h"
#include "speech/TextToSpeech.h"

namespace companion {

namespace {

constexpr int Idle = static_cast<int>(BaseAnimations::Generic);
constexpr int WalkId = static_cast<int>(BaseAnimations::Walk);
constexpr int NoLayer = 0;

// These ids are values for the base parameter. The order within a list matters only for seeded
// runs, where it decides which id a given draw yields.
constexpr std::array<int, 2> UpsetIds{701, 702};
constexpr std::array<int, 3> ExcitedIds{202, 201, 203};
constexpr std::array<int, 4> SurprisedIds{604, 601, 602, 603};
constexpr std::array<int, 3> FlirtyIds{401, 402, 403};
constexpr std::array<int, 4> NeutralIds{101, 103, 105, 104};
constexpr std::array<int, 4> DanceIds{106, 107, 109, 108};

}  // namespace

void CharacterAnimationController::Awake() {
    if (BotConfigurationMenuController != nullptr) {
        menuClosedSubscription_ = BotConfigurationMenuController->OnMenuClosed.Subscribe(
            Bind(this, &CharacterAnimationController::SetupUserAvatar));
    }
    // The message arrives by name, so this string has to match the one the state hook sends;
    // without it a dance would block body animations for good.
    OnMessage("EnteredGeneric", [this] { EnteredGeneric(); });
}

// The flag keeps a disable and enable cycle from subscribing a second time. It is set even without
// a textToSpeech, so that reference has to be in place before the first enable.
void CharacterAnimationController::OnEnable() {
    if (firstEnableDone_) return;
    firstEnableDone_ = true;
    if (textToSpeech != nullptr) {
        soundStoppedSubscription_ = textToSpeech->OnPlayingSoundStopped.Subscribe(
            Bind(this, &CharacterAnimationController::OnPlayingSoundStopped));
    }
}

// Without a profile no name matches, so each child is deactivated. If two children share the
// chosen name, both are activated and the later one ends up with the animator, walker and camera.
void CharacterAnimationController::SetupUserAvatar() {
    if (Characters == nullptr) return;
    std::optional<std::string> avatarName;
    if (ConfigurationManager != nullptr) {
        if (const auto profile = ConfigurationManager->PlayerBotConfiguration()) avatarName = profile->UsedAvatartName;
    }
    // A copy: activating an avatar may run its components, which must not disturb the walk.
    const std::vector<SceneObject*> children = Characters->Children();
    for (SceneObject* child : children) {
        if (!avatarName || child->Name() != *avatarName) {
            child->SetActive(false);
            continue;
        }
        child->SetActive(true);
        animator = child->GetComponent<Animator>();
        // A chosen avatar without an Animator leaves `animator` null, which makes later animation
        // calls do nothing; the walker and camera keep their previous binding.
        if (animator == nullptr) continue;
        animator->SetEnabled(true);
        if (MoveTowardsTarget != nullptr) MoveTowardsTarget->Setup(*animator, *child);
        if (CameraFallow != nullptr) {
            SceneObject* cameraTarget = child->FindChild("CameraTarget");
            CameraFallow->SetTarget(cameraTarget != nullptr ? &cameraTarget->GetTransform() : nullptr);
        }
    }
}

// A feeling takes precedence over the id, which then matters only for Explaining. For example,
// Happy with an id of 801 plays the happy animation, while 801 without a feeling sets the base to
// 801.
void CharacterAnimationController::PlayFeelingAnimation(std::optional<ResponseFeeling> responseFeeling,
                                                        std::optional<AnimationId> responseAnimation) {
    // The face shows the answer's feeling whatever the body is busy with.
    if (responseFeeling) {
        if (AvatarFace* face = ActiveFace()) face->ShowFeeling(*responseFeeling);
    }
    // Checked after the face is updated, so a line spoken during a dance changes the expression
    // but leaves the parameters that drive the body alone.
    if ((MoveTowardsTarget != nullptr && MoveTowardsTarget->IsMoving()) || _anIndisturbableAnimationIsRunning) return;
    if (responseFeeling) {
        switch (*responseFeeling) {
            case ResponseFeeling::Happy:
                BeHappy();
                break;
            case ResponseFeeling::Upset:
                BeUpset();
                break;
            // Greetings changes only the face; the body goes on with its current animation.
            case ResponseFeeling::Greetings:
                break;
            case ResponseFeeling::Excited:
                BeExcited();
                break;
            case ResponseFeeling::Surprised:
                BeSurprised();
                break;
            case ResponseFeeling::Bored:
                BeBored();
                break;
            case ResponseFeeling::LOL:
                BeFunny();
                break;
            case ResponseFeeling::Shy:
                BeShy();
                break;
            case ResponseFeeling::Flirty:
                BeFlirty();
                break;
            case ResponseFeeling::Confident:
                BeConfident();
                break;
            case ResponseFeeling::Explaining:
                BePreachy(responseAnimation);
                break;
            case ResponseFeeling::Neutral:
                BeNeutral();
                break;
            case ResponseFeeling::Dance:
                Dance();
                break;
        }
        return;
    }
    if (!responseAnimation || animator == nullptr) return;
    const int value = AnimationIdValue(*responseAnimation);
    // The variant's type selects the parameter. A layer value needs the idle base beneath it, so a
    // no-arms value v gives 1, v, 0 and a no-hands value gives 1, 0, v; a base value clears both
    // layers.
    if (std::holds_alternative<NoArmsAnimations>(*responseAnimation)) {
        ChangeBaseAnimations(animator, Idle);
        ChangeNoArmsAnimations(animator, value);
        ChangeNoHandsAnimations(animator, NoLayer);
    } else if (std::holds_alternative<NoHandsAnimations>(*responseAnimation)) {
        ChangeBaseAnimations(animator, Idle);
        ChangeNoArmsAnimations(animator, NoLayer);
        ChangeNoHandsAnimations(animator, value);
    } else {
        ChangeBaseAnimations(animator, value);
        ClearLayers();
    }
}

void CharacterAnimationController::BeHappy() {
    if (animator == nullptr) return;
    ChangeBaseAnimations(animator, static_cast<int>(BaseAnimationsHappy::HappyStandingHappy));
    ClearLayers();
}

void CharacterAnimationController::BeUpset() { PlayOneOf(UpsetIds); }
void CharacterAnimationController::BeExcited() { PlayOneOf(ExcitedIds); }
void CharacterAnimationController::BeSurprised() { PlayOneOf(SurprisedIds); }

void CharacterAnimationController::BeBored() {
    if (animator == nullptr) return;
    ChangeBaseAnimations(animator, static_cast<int>(BaseAnimationsGeneral::BoredStandingStretching));
    ClearLayers();
}

void CharacterAnimationController::BeFunny() {
    if (animator == nullptr) return;
    ChangeBaseAnimations(animator, static_cast<int>(BaseAnimationsGeneral::FunnyLaughing));
    ClearLayers();
}

// Leaves the base animation as it is and only takes the arm and hand layers off.
void CharacterAnimationController::BeShy() { ClearLayers(); }

void CharacterAnimationController::BeFlirty() { PlayOneOf(FlirtyIds); }

void CharacterAnimationController::BeConfident() {
    if (animator == nullptr) return;
    ChangeBaseAnimations(animator, static_cast<int>(BaseAnimationsGeneral::ConfidentAdmiringHerself));
    ClearLayers();
}

// Explaining has no default animation: without an id nothing is written, not even the layers.
void CharacterAnimationController::BePreachy(std::optional<AnimationId> responseAnimation) {
    if (animator == nullptr || !responseAnimation) return;
    ChangeBaseAnimations(animator, AnimationIdValue(*responseAnimation));
    ClearLayers();
}

void CharacterAnimationController::BeNeutral() { PlayOneOf(NeutralIds); }

void CharacterAnimationController::Dance() {
    if (animator == nullptr) return;
    // Set only once an animator is known to exist, because the state machine's return to its
    // generic state is what clears it. Until then PlayFeelingAnimation leaves the body alone.
    _anIndisturbableAnimationIsRunning = true;
    PlayOneOf(DanceIds);
}

void CharacterAnimationController::ChangeBaseAnimations(Animator* target, int baseAnimationState) {
    if (target != nullptr) target->SetInteger(BaseAnimationsParameter, baseAnimationState);
}

void CharacterAnimationController::ChangeNoArmsAnimations(Animator* target, int noArmsState) {
    if (target != nullptr) target->SetInteger(NoArmsAnimationsParameter, noArmsState);
}

void CharacterAnimationController::ChangeNoHandsAnimations(Animator* target, int noHandsSate) {
    if (target != nullptr) target->SetInteger(NoHandsAnimationsParameter, noHandsSate);
}

// Rest is 1, 0, 0: the base has a real idle state, whereas 0 switches a layer off. The dance flag
// is not touched here; it ends when the generic state is entered.
void CharacterAnimationController::GoToIdle(Animator* target) {
    ChangeBaseAnimations(target, Idle);
    ChangeNoArmsAnimations(target, NoLayer);
    ChangeNoHandsAnimations(target, NoLayer);
}

void CharacterAnimationController::Walk(Animator* target) {
    ChangeBaseAnimations(target, WalkId);
    ChangeNoArmsAnimations(target, NoLayer);
    ChangeNoHandsAnimations(target, NoLayer);
}

// The distribution includes both ends, hence size - 1: two ids give an index of 0 or 1. The empty
// check must come first, as 0 - 1 would wrap to a huge unsigned index.
void CharacterAnimationController::PlayOneOf(std::span<const int> ids) {
    if (animator == nullptr || ids.empty()) return;
    std::uniform_int_distribution<std::size_t> pick(0, ids.size() - 1);
    ChangeBaseAnimations(animator, ids[pick(random_)]);
    ClearLayers();
}

void CharacterAnimationController::ClearLayers() {
    ChangeNoArmsAnimations(animator, NoLayer);
    ChangeNoHandsAnimations(animator, NoLayer);
}

// Looked up through the current animator on each call rather than stored, so it follows a change
// of avatar. Null when there is no animator or its object has no AvatarFace.
AvatarFace* CharacterAnimationController::ActiveFace() const {
    return animator != nullptr ? animator->GetObject().GetComponent<AvatarFace>() : nullptr;
}

// The face is released whatever the body does. The base is reset only for the two talking loops,
// which do not end by themselves; with base 401, say, the gesture plays on and its own state hook
// ends it.
void CharacterAnimationController::OnPlayingSoundStopped() {
    if (animator == nullptr) return;
    if (AvatarFace* face = ActiveFace()) face->SpeechEnded();
    const int base = animator->GetInteger(BaseAnimationsParameter);
    if (base == static_cast<int>(BaseAnimationsPreachy::PreachyTalkInPlace) ||
        base == static_cast<int>(BaseAnimationsPreachy::PreachyTalkArticulating)) {
        GoToIdle(animator);
    }
}

}  // namespace companion
