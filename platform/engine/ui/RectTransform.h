#pragma once
// The screen rectangle of a UI object, in screen pixels with the origin at the lower-left corner of
// the screen, the same origin as Rect, Input's pointer positions and Screen's size. The front-end
// writes it after it lays the object out each frame; tests set it directly. Hit tests (a swipe that
// starts inside an area, a pointer released outside a button) read it; the borders belong to it.
//
// Threads: main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"

namespace companion {

class RectTransform : public Component {
public:
    Rect rect;

    bool Contains(Vector2 screenPoint) const { return rect.Contains(screenPoint); }
};

}  // namespace companion
