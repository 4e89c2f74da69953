/*
 * Awake records the resting positions, and every LateUpdate writes both positions afresh from
 * them.
 */
#include "shell/InputfieldSlideScreen.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/RectTransform.h"

namespace companion {

void InputfieldSlideScreen::Awake() {
    ScalledRectTransform = GetObject().GetComponent<RectTransform>();
    initialPos = GetTransform().Position();
    if (ScalledRectTransform != nullptr) initialAnchoredPosition_ = ScalledRectTransform->anchoredPosition;
}

void InputfieldSlideScreen::LateUpdate() {
    const bool raised = GetScreen().OnScreenKeyboardVisible() || TestShiftUp;
    // The lift is added to the stored position, not the current one, so it never accumulates: from
    // y 100 with MoveYAmount 250, every raised frame gives 350.
    const float lift = raised ? static_cast<float>(MoveYAmount) : 0.0f;
    GetTransform().SetPosition({initialPos.x, initialPos.y + lift, initialPos.z});
    if (ScalledRectTransform != nullptr) {
        ScalledRectTransform->anchoredPosition = {initialAnchoredPosition_.x, initialAnchoredPosition_.y + lift};
    }
}

}  // namespace companion
