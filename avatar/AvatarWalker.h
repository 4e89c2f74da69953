#pragma once
// What the animation controller needs of the component that walks the avatar back to its place:
// whether it is walking now, and being bound to the avatar that was just activated. The walking
// component (MoveTowardsTarget) implements it; tests use a double. Main thread only.

namespace companion {

class Animator;
class SceneObject;

class AvatarWalker {
public:
    virtual ~AvatarWalker() = default;

    virtual bool IsMoving() const = 0;
    virtual void Setup(Animator& animator, SceneObject& characterAvatar) = 0;
};

}  // namespace companion
