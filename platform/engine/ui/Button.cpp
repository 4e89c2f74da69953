/*
 * Raises onClick only past both guards, and returns true even when nobody listens.
 */
#include "platform/engine/ui/Button.h"

namespace companion {

bool Button::Click() {
    if (!interactable || !IsActiveAndEnabled()) return false;
    onClick.Raise();
    return true;
}

}  // namespace companion
