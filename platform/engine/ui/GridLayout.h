#pragma once
// A grid that lays out the children of its object in cells of one size. Main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/Vector2.h"

namespace companion {

class GridLayout : public Component {
public:
    Vector2 cellSize{100.0f, 100.0f};
    Vector2 spacing{0.0f, 0.0f};
    int constraintCount = 0;  // 0: as many columns as fit
};

}  // namespace companion
