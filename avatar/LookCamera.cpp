/*
 * Yaw is read back from the transform in each dragged frame, while pitch is kept in rotY, so a
 * pitch set elsewhere is overwritten by the next drag.
 */
#include "avatar/LookCamera.h"

#include <algorithm>

#include "platform/engine/Input.h"
#include "platform/engine/Transform.h"

namespace companion {

void LookCamera::Update() {
    const Input& input = GetInput();
    Transform& transform = GetTransform();
    if (input.GetMouseButton(MouseButton::Secondary)) {
        const Vector2 movement = input.MouseDelta();
        const float yaw = transform.LocalEulerAngles().y + movement.x * mouseSensitivityX;
        // Clamping the stored sum lets a reversal act at once: at 89.5 with sensitivity 5, a
        // movement of -1 gives 84.5.
        rotY = std::clamp(rotY + movement.y * mouseSensitivityY, -PitchLimit, PitchLimit);
        transform.SetLocalEulerAngles({-rotY, yaw, 0.0f});
    }
    if (input.GetKey(KeyCode::U)) transform.SetLocalPosition({0.0f, 3500.0f, 0.0f});
}

}  // namespace companion
