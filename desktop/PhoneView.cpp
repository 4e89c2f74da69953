/*
 * Fits the view to the window and flips the y axis between the two.
 */
#include "desktop/PhoneView.h"

#include <algorithm>
#include <cmath>

namespace companion {

PhoneView PhoneView::Fit(int windowWidth, int windowHeight) {
    const float w = static_cast<float>(std::max(1, windowWidth));
    const float h = static_cast<float>(std::max(1, windowHeight));
    // Full width is tried first. A 1000 by 900 window would need a height of 1778, so the height
    // becomes 900, the width 506 and the left bar 247.
    float viewWidth = w;
    float viewHeight = w * AspectHeight / AspectWidth;
    if (viewHeight > h) {
        viewHeight = h;
        viewWidth = h * AspectWidth / AspectHeight;
    }
    PhoneView view;
    view.width = std::max(1, static_cast<int>(std::lround(viewWidth)));
    view.height = std::max(1, static_cast<int>(std::lround(viewHeight)));
    view.left = std::floor((w - static_cast<float>(view.width)) / 2.0f);
    view.top = std::floor((h - static_cast<float>(view.height)) / 2.0f);
    return view;
}

Vector2 PhoneView::ToScreen(float windowX, float windowY) const {
    return {windowX - left, top + static_cast<float>(height) - windowY};
}

}  // namespace companion
