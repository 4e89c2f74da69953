/*
 * Turns the object each frame in proportion to the frame's time: at 90, a 0.02 s frame turns it
 * 1.8 degrees.
 */
#include "shell/LoadinWheel.h"

#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"

namespace companion {

void LoadinWheel::Update() {
    const float degrees = SpeedRotate * static_cast<float>(GetTime().DeltaTime());
    GetTransform().Rotate(Vector3::Forward() * degrees, Space::Self);
}

}  // namespace companion
