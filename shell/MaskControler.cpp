/*
 * Ties the backdrop's active state to the component's enabled state, skipping the switch when the
 * reference is null.
 */
#include "shell/MaskControler.h"

#include "platform/engine/SceneObject.h"

namespace companion {

void MaskControler::OnEnable() {
    if (MaskBackground != nullptr) MaskBackground->SetActive(true);
}

void MaskControler::OnDisable() {
    if (MaskBackground != nullptr) MaskBackground->SetActive(false);
}

void MaskControler::OnDestroy() { MaskBackground = nullptr; }

}  // namespace companion
