#pragma once
// State hook of the generic (idle) state: entering it sends the named message "EnteredGeneric" to
// the components of the object that owns the animator (the avatar), so whichever of them listens
// (AnimationStatesTriggers) ends a dance's protection. No receiver is no error.
// Keeps no state; one instance may serve every animator. Main thread only.

#include "platform/engine/animation/StateMachineBehaviour.h"

namespace companion {

class NotifyOnGenericEnter final : public StateMachineBehaviour {
public:
    void OnStateEnter(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) override;
};

}  // namespace companion
