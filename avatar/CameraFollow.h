#pragma once
// Turns the camera smoothly towards the active avatar's camera point. When first enabled it keeps
// an auxiliary placement at the camera's position, rotation and scale of that moment; once per
// frame, after the animations, while a Target is set, it aims that placement at the target and
// turns the camera a step towards it (linear quaternion interpolation with factor Speed x frame
// time). The camera only turns; it never moves. Without a Target it keeps its rotation.
// The animation controller sets Target (SetTarget) when it sets up an avatar. Main thread only.

#include <memory>

#include "avatar/CameraTargetFollower.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"
#include "platform/engine/Transform.h"

namespace companion {

class CameraFollow : public Component, public CameraTargetFollower {
public:
    SceneRef<Transform> Target;
    float Speed = 1.0f;

    void SetCameraTarget(Transform* transform) { Target = transform; }
    void SetTarget(Transform* target) override { SetCameraTarget(target); }

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    std::unique_ptr<Transform> _transformCopy;
};

}  // namespace companion
