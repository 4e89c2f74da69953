// The three state hooks of the avatar's animator (NotifyOnGenericEnter, GoToIdleState,
// ResetBackToGeneric); each is a line or two, so they share one source file.
#include "avatar/CharacterAnimationController.h"
#include "avatar/GoToIdleState.h"
#include "avatar/NotifyOnGenericEnter.h"
#include "avatar/ResetBackToGeneric.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/animation/AnimatorStateInfo.h"

namespace companion {

void NotifyOnGenericEnter::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
    animator.GetObject().SendMessage("EnteredGeneric");
}

void GoToIdleState::OnStateUpdate(Animator& animator, const AnimatorStateInfo& stateInfo, int) {
    if (stateInfo.normalizedTime > NormalizedTimeToGoTOIdle) CharacterAnimationController::GoToIdle(&animator);
}

void ResetBackToGeneric::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
    CharacterAnimationController::GoToIdle(&animator);
}

}  // namespace companion
