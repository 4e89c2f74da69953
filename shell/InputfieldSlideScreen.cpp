/*
 * Recomputes the panel's place each frame from the position saved in Awake.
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
}

void InputfieldSlideScreen::LateUpdate() {
    // Starting from the saved position keeps the lift from adding up: with y at 2 and MoveYAmount
    // 3, each frame gives 5, not 8 on the second.
    Vector3 position = initialPos;
    if (GetScreen().OnScreenKeyboardVisible() || TestShiftUp) position.y += static_cast<float>(MoveYAmount);
    GetTransform().SetPosition(position);
}

}  // namespace companion
