#pragma once
// One finger on the screen as a frame sees it: its id, where it is, how far it moved since the last
// frame and what happened to it since then. A plain value type; no shared state.

#include "platform/engine/Vector2.h"

namespace companion {

// Began: first frame of the touch. Moved / Stationary: it is down and did or did not move since the
// last frame. Ended / Canceled: its last frame (lifted, or taken away by the system).
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{};
    Vector2 deltaPosition{};
    TouchPhase phase = TouchPhase::Began;
};

}  // namespace companion
