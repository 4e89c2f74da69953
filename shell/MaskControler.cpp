#include "shell/MaskControler.h"

#include "platform/engine/SceneObject.h"

namespace companion {

SceneObject* MaskControler::LiveBackground() const {
    const auto background = MaskBackground.lock();
    if (!background || background->IsDestroyed()) return nullptr;
    // The scene owns the object; the pointer stays valid until the end of the frame at least.
    return background.get();
}

void MaskControler::OnEnable() {
    if (SceneObject* background = LiveBackground()) background->SetActive(true);
}

void MaskControler::OnDisable() {
    if (SceneObject* background = LiveBackground()) background->SetActive(false);
}

void MaskControler::OnDestroy() { MaskBackground.reset(); }

}  // namespace companion
