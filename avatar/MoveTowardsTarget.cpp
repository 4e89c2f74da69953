/*
 * Each LateUpdate measures the avatar's distance and facing, then either waits or takes one step
 * of the walk, a turn followed by a move. isMoving_ carries the walk from frame to frame and
 * changes together with the animator's parameters, through Walk at the start and GoToIdle at the
 * end. Setup has to run first, as the frame step returns early until an avatar is bound.
 */
#include "avatar/MoveTowardsTarget.h"

#include <cmath>

#include "avatar/AvatarAnimatorAsset.h"
#include "avatar/CharacterAnimationController.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/animation/Animator.h"

namespace companion {

namespace {

constexpr double SamePointDistance = 0.00001;

}  // namespace

void MoveTowardsTarget::Setup(Animator& animator, SceneObject& characterAvatar) {
    _animator = &animator;
    _characterTransform = &characterAvatar.GetTransform();
    // Looking for the child first keeps a repeated setup of the same avatar from adding another
    // copy.
    SceneObject* copy = characterAvatar.FindChild("TransformCopy");
    if (copy == nullptr) {
        copy = &characterAvatar.CreateChild("TransformCopy");
        copy->GetTransform().SetLocalPosition(Vector3::Zero());
    }
    _transformCopy = &copy->GetTransform();
}

void MoveTowardsTarget::LateUpdate() {
    if (_animator == nullptr || _characterTransform == nullptr || MoveTarget == nullptr || LookTarget == nullptr) {
        return;
    }
    const double deltaSeconds = GetTime().DeltaTime();
    const Vector3 position = _characterTransform->Position();
    const float distance = Vector3::Distance(position, MoveTarget->Position());
    // Normalized() is the zero vector for two points within 1e-5 of each other.
    const float facing = Vector3::Dot(_characterTransform->Forward(), (LookTarget->Position() - position).Normalized());

    if (!isMoving_) {
        // A dot product of 0.8 is about 37 degrees off. Standing on LookTarget gives a zero
        // direction, so facing is 0 and counts as turned away.
        const bool strayed = facing < TurnedAwayLimit || distance > DistanceWhereItComesBackToTarget;
        // While another animation plays, nothing is remembered; the test is made afresh each frame
        // until the generic state is reached.
        if (strayed && _animator->IsInState(0, AvatarAnimatorAsset::GenericStateName)) {
            isMoving_ = true;
            CharacterAnimationController::Walk(_animator);
        }
        // A walk that has just begun goes on below, so its first step falls in the same frame.
        if (!isMoving_) return;
    }

    if (distance < DistanceWhereItOrientatesTwoardsCamera) {
        TurnTowards(*LookTarget, deltaSeconds);
        // Both conditions must hold: an avatar that has arrived but still faces elsewhere keeps
        // turning in the walk state until it looks at the target.
        if (distance < ArrivedDistance && IsLookingAt(*LookTarget)) {
            isMoving_ = false;
            CharacterAnimationController::GoToIdle(_animator);
        }
    } else {
        TurnTowards(*MoveTarget, deltaSeconds);
    }
    // Also in the frame in which the walk ended, so the last step lands it on its place.
    _characterTransform->SetPosition(Vector3::MoveTowards(_characterTransform->Position(), MoveTarget->Position(),
                                                          MoveSpeed * static_cast<float>(deltaSeconds)));
}

void MoveTowardsTarget::TurnTowards(const Transform& target, double deltaSeconds) {
    // The copy is a child and moves with the avatar, but it is placed again here because LookAt
    // works from the copy's own position.
    _transformCopy->SetPosition(_characterTransform->Position());
    _transformCopy->LookAt(target.Position());
    // The factor is a share of the turn still left, so the turn slows towards its end: speed 2
    // over 0.02 seconds covers 4 percent. The copy's rotation is read before the avatar turns and
    // carries its child along.
    _characterTransform->SetRotation(Quaternion::Lerp(_characterTransform->Rotation(), _transformCopy->Rotation(),
                                                      RotationSpeed * static_cast<float>(deltaSeconds)));
}

bool MoveTowardsTarget::IsLookingAt(const Transform& target) const {
    const Vector3 from = _characterTransform->Position();
    const Vector3 to = target.Position();
    const double dx = static_cast<double>(to.x) - from.x;
    const double dy = static_cast<double>(to.y) - from.y;
    const double dz = static_cast<double>(to.z) - from.z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Guards the division below; with the two points together there is no direction to face, so
    // the walk does not end on this test.
    if (length <= SamePointDistance) return false;
    const Vector3 forward = _characterTransform->Forward();
    const double dot = (forward.x * dx + forward.y * dy + forward.z * dz) / length;
    // 0.99 is about 8 degrees, much tighter than the angle that starts a walk, so a finished walk
    // does not start again at once.
    return dot > FacingLimit;
}

}  // namespace companion
