#pragma once
// State hook of an animation that is to end by itself: in every update after the state's normalized
// time has passed NormalizedTimeToGoTOIdle (strictly), the avatar's parameters go back to idle
// (1, 0, 0), so the state machine returns to its generic state. The threshold is a per-state
// setting; one above 1 lets a looping state play more than one pass. The repeated calls until the
// state is left change nothing further.
// Keeps no state between calls; one instance may serve every animator. Main thread only.

#include "platform/engine/animation/StateMachineBehaviour.h"

namespace companion {

class GoToIdleState final : public StateMachineBehaviour {
public:
    GoToIdleState() = default;
    explicit GoToIdleState(float normalizedTimeToGoToIdle) : NormalizedTimeToGoTOIdle(normalizedTimeToGoToIdle) {}

    float NormalizedTimeToGoTOIdle = 0.9f;

    void OnStateUpdate(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) override;
};

}  // namespace companion
