#pragma once
// Glides an object (gr) back to where it stood when this component was first enabled and to the
// fixed facing (0, 180, 0): ResetRotationToInitial() starts a rotation glide of 0.5 seconds
// (spherical interpolation) and a translation glide of 1 second (linear), each only when it is not
// already running, so a second call during a glide starts only the one that is not. Both end
// exactly on their targets. The scene invokes it (a control or an animation event); no component
// calls it. Disabling the component stops the glides and clears their flags, so a later call
// glides again.
// Main thread only; the glides are routines of this component, stepped in scaled game time.

#include "platform/engine/Component.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/SceneRef.h"
#include "platform/engine/Vector3.h"

namespace companion {

class SceneObject;

class ResetRotationToInitialScript : public Component {
public:
    static constexpr float RotationSeconds = 0.5f;
    static constexpr float TranslationSeconds = 1.0f;

    SceneRef<SceneObject> gr;
    Vector3 referencePosition;
    Vector3 referenceRotation;
    bool rotating = false;
    bool translating = false;

    void ResetRotationToInitial();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Routine RotateTo(Vector3 eulerDegrees, float duration);
    Routine TranslateTo(Vector3 target, float duration);

    bool firstEnableDone_ = false;
};

}  // namespace companion
