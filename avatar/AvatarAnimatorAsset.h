#pragma once
// The animator asset of the app's avatars (scene data the composition root holds): the three
// integer parameters "BaseAnimations" (rest 1), "NoArmsAnimations" and "NoHandsAnimations" (rest
// 0), the face's parameters of AvatarFace, and three layers with a state for every animation id of their parameter. The base layer's
// state for Generic (1) is the generic idle state "Overall_Generic 0", the one the walking logic
// waits for; the other states are named after their ids. Clip lengths are those of the avatar
// animations; idles, talking, dances and the walk loop, one-off gestures do not.
//
// `hooks` lets the composition root attach state hooks (StateMachineBehaviour) to states by name
// and layer when it builds the asset. StateHooks() is the placement the avatars use: the generic
// state tells the avatar it is back (NotifyOnGenericEnter); every one-off gesture returns to idle at
// 90 % of its first pass, idle variants after one pass and dances after two (GoToIdleState); the
// unused ConcernNotUsed hands back at once (ResetBackToGeneric); the talking loops and the walk are
// left by the speech end and the walker. A few clips carry root motion (dances, a laugh that turns
// away), so the avatar drifts and walks back. Put the hooks either into Build or onto each
// animator (Animator::AddStateBehaviour), not both. Build once; the asset is immutable and shared afterwards.
// Safe from any thread (it touches no scene).

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/animation/AnimatorController.h"

namespace companion {

class AvatarAnimatorAsset {
public:
    static constexpr const char* GenericStateName = "Overall_Generic 0";
    // The face's parameters (AvatarFace writes them, a front-end draws them); no state listens.
    static constexpr const char* FaceFeelingParameter = "FaceFeeling";
    static constexpr const char* FaceWeightParameter = "FaceWeight";
    static constexpr const char* FaceFeelingBeforeParameter = "FaceFeelingBefore";
    static constexpr const char* FaceWeightBeforeParameter = "FaceWeightBefore";
    static constexpr const char* MouthShapeParameter = "MouthShape";

    struct Hook {
        std::size_t layer = 0;
        std::string state;
        std::shared_ptr<StateMachineBehaviour> behaviour;
    };

    static std::vector<Hook> StateHooks();

    // Throws std::invalid_argument for a hook naming a layer or state the asset does not have.
    static std::shared_ptr<const AnimatorController> Build(const std::vector<Hook>& hooks = {});
};

}  // namespace companion
