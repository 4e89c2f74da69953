/*
 * Eases the camera's rotation towards the target, aiming from the placement kept at the first
 * enable.
 */
#include "avatar/CameraFollow.h"

#include "platform/engine/Time.h"

namespace companion {

void CameraFollow::OnEnable() {
    if (_transformCopy) return;
    _transformCopy = std::make_unique<Transform>();
    _transformCopy->SetPosition(GetTransform().Position());
    _transformCopy->SetRotation(GetTransform().Rotation());
    _transformCopy->SetLocalScale(GetTransform().LossyScale());
}

void CameraFollow::LateUpdate() {
    if (Target == nullptr || !_transformCopy) return;
    _transformCopy->LookAt(Target->Position());
    // At Speed 1, a frame of 0.02 s gives a factor of 0.02, so the turn slows as it nears the
    // target.
    GetTransform().SetRotation(Quaternion::Lerp(GetTransform().Rotation(), _transformCopy->Rotation(),
                                                Speed * static_cast<float>(GetTime().DeltaTime())));
}

}  // namespace companion
