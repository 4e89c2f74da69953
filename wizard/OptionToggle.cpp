/*
 * Finds the option's Button on its own object, unless the list has already set it.
 */
#include "wizard/OptionToggle.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"

namespace companion {

void OptionToggle::Awake() {
    if (button_ == nullptr) button_ = GetObject().GetComponent<companion::Button>();
}

}  // namespace companion
