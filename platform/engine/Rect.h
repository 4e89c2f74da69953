#pragma once
// An axis-aligned rectangle on the screen, in pixels, with its origin at the lower-left corner
// (x, y) and its extent (width, height). A plain value type; no shared state.

#include "platform/engine/Vector2.h"

namespace companion {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    // The borders belong to the rectangle.
    bool Contains(Vector2 point) const {
        return point.x >= x && point.x <= XMax() && point.y >= y && point.y <= YMax();
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace companion
