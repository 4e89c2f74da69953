/*
 * Adds a layout component to an object, fills in its settings and returns it for further changes;
 * the resulting rect is left for the layout pass.
 */
#include "platform/engine/ui/RectTransform.h"

#include "platform/engine/SceneObject.h"

namespace companion {

RectTransform& RectTransform::Place(SceneObject& object, Vector2 anchor, Vector2 pivot, Vector2 position,
                                    Vector2 size) {
    auto& layout = object.AddComponent<RectTransform>();
    layout.anchor = anchor;
    layout.pivot = pivot;
    layout.anchoredPosition = position;
    layout.size = size;
    return layout;
}

RectTransform& RectTransform::Stretch(SceneObject& object) {
    // The other layout fields keep their defaults, since a stretched object ignores its position
    // and size.
    auto& layout = object.AddComponent<RectTransform>();
    layout.stretch = true;
    return layout;
}

}  // namespace companion
