#pragma once
// LoadinWheel spins its object about its own forward axis, SpeedRotate degrees per second of game
// time, for as long as it is enabled.
//
// Threads: main thread only.

#include "platform/engine/Component.h"

namespace companion {

class LoadinWheel : public Component {
public:
    float SpeedRotate = 1.0f;

protected:
    void Update() override;
};

}  // namespace companion
