#pragma once
// The phone-shaped view inside the desktop window: the largest 9:16 portrait rectangle that fits
// the window, centred, with bars beside or above it. The scene's Screen is that rectangle, so the
// app lays out exactly as on a phone of that size; window points map to screen points (origin at
// the view's lower-left corner) and back. A plain value.

#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"

namespace companion {

struct PhoneView {
    static constexpr float AspectWidth = 9.0f;
    static constexpr float AspectHeight = 16.0f;

    // In window pixels, origin at the window's upper-left corner.
    float left = 0.0f;
    float top = 0.0f;
    int width = 1;
    int height = 1;

    static PhoneView Fit(int windowWidth, int windowHeight);

    // A window point (y down) as a screen point (y up, origin at the view's lower-left corner).
    Vector2 ToScreen(float windowX, float windowY) const;
    // A screen y (up) as a window y (down); x only moves by the view's left edge.
    float WindowX(float screenX) const { return left + screenX; }
    float WindowY(float screenY) const { return top + static_cast<float>(height) - screenY; }
};

}  // namespace companion
