#pragma once
// What the animation controller needs of the camera-follow component: the point it follows, the
// "CameraTarget" child of the active avatar. The camera-follow component (CameraFallow) implements
// it; tests use a double. Main thread only.

namespace companion {

class Transform;

class CameraTargetFollower {
public:
    virtual ~CameraTargetFollower() = default;

    virtual void SetTarget(Transform* target) = 0;
};

}  // namespace companion
