/*
 * Turns anchors, pivots and sizes into screen rectangles in one top-down walk of the scene tree.
 * Apply works out the scale and a centred view, and LayOut hands each object's rectangle to its
 * children as their parent area.
 */
#include "platform/engine/ui/UiLayout.h"

#include <algorithm>

#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"

namespace companion {
namespace {

// Starts from the parent's rectangle, so a stretched object fills its parent, and an object
// without a RectTransform passes that area on unchanged.
void LayOut(SceneObject& object, const Rect& parent, float scale) {
    Rect own = parent;
    if (auto* layout = object.GetComponent<RectTransform>()) {
        if (!layout->stretch) {
            const float width = layout->size.x * scale;
            const float height = layout->size.y * scale;
            const float anchorX = parent.x + parent.width * layout->anchor.x + layout->anchoredPosition.x * scale;
            const float anchorY = parent.y + parent.height * layout->anchor.y + layout->anchoredPosition.y * scale;
            // With no offset, anchor 0.5 in a parent 1000 wide at x 0, scaled width 200 and pivot
            // 0.5 give x = 500 - 100 = 400.
            own = Rect{anchorX - width * layout->pivot.x, anchorY - height * layout->pivot.y, width, height};
        }
        layout->rect = own;
    }
    for (SceneObject* child : object.Children())
        if (!child->IsDestroyed()) LayOut(*child, own, scale);
}

}  // namespace

float UiLayout::ScaleFor(int screenWidth, int screenHeight) {
    return std::min(static_cast<float>(screenWidth) / ReferenceWidth,
                    static_cast<float>(screenHeight) / ReferenceHeight);
}

void UiLayout::Apply(Scene& scene) {
    const auto& screen = scene.GetScreen();
    const float scale = ScaleFor(screen.Width(), screen.Height());
    // The phone-shaped view is centred in the screen.
    const float viewWidth = ReferenceWidth * scale;
    const float viewHeight = ReferenceHeight * scale;
    // A 1920 x 1080 screen gives scale 0.5625 and a view of 607.5 x 1080 at x 656.25, y 0.
    const Rect view{(static_cast<float>(screen.Width()) - viewWidth) / 2.0f,
                    (static_cast<float>(screen.Height()) - viewHeight) / 2.0f, viewWidth, viewHeight};
    for (SceneObject* root : scene.RootObjects())
        if (!root->IsDestroyed()) LayOut(*root, view, scale);
}

}  // namespace companion
