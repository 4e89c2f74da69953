#pragma once
// The layout of a UI object and the screen rectangle it gets from it. Positions are screen pixels
// with the origin at the lower-left corner of the screen, the same origin as Rect, Input's pointer
// positions and Screen's size.
//
// Layout is set as scene data: `anchor` is a point of the parent's rectangle in fractions (0,0 its
// lower-left corner, 1,1 its upper-right; the screen for an object without a RectTransform parent),
// `pivot` the point of this object's own rectangle (in fractions of its size) placed there,
// `anchoredPosition` moves it from there and `size` is its size, both in pixels of the reference
// screen (1080 x 1920 portrait) and scaled with the screen. `stretch` makes it fill its parent
// instead (anchoredPosition and size are then ignored).
//
// `rect` is the result, written by UiLayout::Apply (which the front-ends call after they set the
// screen size each frame) and settable directly by tests. Hit tests (a swipe inside an area, a
// pointer released outside a button) read it; its borders belong to it.
//
// Threads: main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"

namespace companion {

class RectTransform : public Component {
public:
    Vector2 anchor{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 size{100.0f, 100.0f};
    bool stretch = false;

    Rect rect;

    bool Contains(Vector2 screenPoint) const { return rect.Contains(screenPoint); }

    // Scene data's shorthands: a layout at a point of the parent, or one that fills it.
    static RectTransform& Place(SceneObject& object, Vector2 anchor, Vector2 pivot, Vector2 position, Vector2 size);
    static RectTransform& Stretch(SceneObject& object);
};

}  // namespace companion
