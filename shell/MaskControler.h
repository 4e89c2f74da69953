#pragma once
// MaskControler shows a panel's mask backdrop while the panel's component is enabled and hides it
// when it is disabled. The backdrop is held weakly: once it has been destroyed, disabling the panel
// hides nothing and nothing fails; when the component itself is destroyed it forgets the backdrop.
//
// Threads: main thread only.

#include <memory>

#include "platform/engine/Component.h"

namespace companion {

class SceneObject;

class MaskControler : public Component {
public:
    std::weak_ptr<SceneObject> MaskBackground;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // The backdrop while it exists and has not been destroyed; null otherwise.
    SceneObject* LiveBackground() const;
};

}  // namespace companion
