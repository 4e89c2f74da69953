#pragma once
// State hook of a state that must hand back to idle at once: entering it sets the avatar's
// parameters to idle (1, 0, 0).
// Keeps no state; one instance may serve every animator. Main thread only.

#include "platform/engine/animation/StateMachineBehaviour.h"

namespace companion {

class ResetBackToGeneric final : public StateMachineBehaviour {
public:
    void OnStateEnter(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) override;
};

}  // namespace companion
