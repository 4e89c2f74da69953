#pragma once
// A developer mouse-look for desktop runs: while the secondary mouse button is held, horizontal
// mouse movement turns the object about its up axis and vertical movement tilts it (pitch limited
// to -89.5 ... 89.5 degrees); while the U key is held the object is put at (0, 3500, 0). Without a
// desktop pointer and keyboard it does nothing. The engine has no rigid bodies, so there is no
// rotation to freeze when it is first enabled.
// Main thread only; it reads the frame's Input once per frame.

#include "platform/engine/Component.h"

namespace companion {

class LookCamera : public Component {
public:
    static constexpr float PitchLimit = 89.5f;

    float mouseSensitivityX = 5.0f;
    float mouseSensitivityY = 5.0f;
    float rotY = 0.0f;

protected:
    void Update() override;
};

}  // namespace companion
