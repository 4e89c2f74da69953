#pragma once
// UiLayout::Apply computes the screen rectangle of every RectTransform in the scene from its layout
// fields, parents before children, for the screen's current size. The reference screen is 1080 x
// 1920 pixels; layouts scale by the smaller of the width and height ratios, so a phone-shaped view
// keeps its proportions in any window. Objects that are not active are laid out too, so that a page
// shown later has its rectangles at once.
//
// Threads: main thread only.

#include "platform/engine/Rect.h"

namespace companion {

class Scene;
class SceneObject;

class UiLayout {
public:
    static constexpr float ReferenceWidth = 1080.0f;
    static constexpr float ReferenceHeight = 1920.0f;

    static void Apply(Scene& scene);
    // The scale from reference pixels to screen pixels for a screen of that size.
    static float ScaleFor(int screenWidth, int screenHeight);
};

}  // namespace companion
