#include "avatar/AnimationStatesTriggers.h"

#include "avatar/CharacterAnimationController.h"

namespace companion {

void AnimationStatesTriggers::Awake() {
    // The handler belongs to this component and goes with it.
    OnMessage("EnteredGeneric", [this] { EnteredGeneric(); });
}

void AnimationStatesTriggers::EnteredGeneric() {
    if (controller != nullptr) controller->EnteredGeneric();
}

}  // namespace companion
