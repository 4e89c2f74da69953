#pragma once
// MaskControler shows a panel's mask backdrop while the panel's component is enabled and hides it
// when it is disabled. The backdrop is a scene reference: once it has been destroyed, disabling the
// panel hides nothing and nothing fails; when the component itself is destroyed it forgets the
// backdrop.
//
// Threads: main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class SceneObject;

class MaskControler : public Component {
public:
    SceneRef<SceneObject> MaskBackground;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace companion
