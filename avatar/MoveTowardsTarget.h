#pragma once
// Walks the avatar back to its place. The avatar's animations move and turn its body; once per
// frame, after the animations have been applied, this component checks where the active avatar
// stands. When it has drifted more than DistanceWhereItComesBackToTarget from MoveTarget, or turned
// away from LookTarget (its forward direction's dot product with the direction to LookTarget below
// 0.8), and the animator rests in its generic state "Overall_Generic 0", it starts the walk
// animation (IsMoving), turns towards MoveTarget and moves there at MoveSpeed; within
// DistanceWhereItOrientatesTwoardsCamera it turns towards LookTarget instead, and it stops (back to
// idle) when within 0.1 of MoveTarget and facing LookTarget (dot product above 0.99). Walking
// starts only from the generic state, so a feeling animation always finishes first; while it walks,
// the animation controller plays no feelings.
//
// Setup (from CharacterAnimationController::SetupUserAvatar) binds it to the newly active avatar;
// it finds or creates the avatar's empty child "TransformCopy", used to compute look-at rotations.
// Main thread only.

#include "avatar/AvatarWalker.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class Animator;
class SceneObject;
class Transform;
struct Vector3;

class MoveTowardsTarget : public Component, public AvatarWalker {
public:
    // Scene references and settings (the scene replaces these initial values).
    SceneRef<Transform> MoveTarget;
    SceneRef<Transform> LookTarget;
    float RotationSpeed = 0.0001f;
    float MoveSpeed = 0.0001f;
    float DistanceWhereItOrientatesTwoardsCamera = 1.0f;
    float DistanceWhereItComesBackToTarget = 5.0f;

    static constexpr float TurnedAwayLimit = 0.8f;
    static constexpr double FacingLimit = 0.99;
    static constexpr float ArrivedDistance = 0.1f;

    void Setup(Animator& animator, SceneObject& characterAvatar) override;
    bool IsMoving() const override { return isMoving_; }

protected:
    void LateUpdate() override;

private:
    void TurnTowards(const Transform& target, double deltaSeconds);
    bool IsLookingAt(const Transform& target) const;

    SceneRef<Animator> _animator;
    SceneRef<Transform> _characterTransform;
    SceneRef<Transform> _transformCopy;
    bool isMoving_ = false;
};

}  // namespace companion
