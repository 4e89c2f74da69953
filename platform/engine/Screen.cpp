/*
 * Checks the screen values the front-end reports before storing them, so a refused value leaves
 * the old state, and falls back to the whole screen while no safe area is set.
 */
#include "platform/engine/Screen.h"

#include <cmath>
#include <stdexcept>

namespace companion {

Rect Screen::SafeArea() const {
    if (safeArea_) return *safeArea_;
    return Rect{0.0f, 0.0f, static_cast<float>(width_), static_cast<float>(height_)};
}

void Screen::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("screen size must be positive");
    // A safe area reaching down to 1800 survives a change to height 1800 but is dropped at height
    // 1080.
    if (safeArea_ &&
        (safeArea_->XMax() > static_cast<float>(width) || safeArea_->YMax() > static_cast<float>(height))) {
        // A safe area of the old size would reach outside the new screen.
        safeArea_.reset();
    }
    width_ = width;
    height_ = height;
}

void Screen::SetDpi(float dpi) {
    if (!std::isfinite(dpi) || dpi <= 0.0f) throw std::invalid_argument("screen dpi must be positive");
    dpi_ = dpi;
}

void Screen::SetSafeArea(Rect area) {
    // NaN needs its own test, because each range comparison below is false for it.
    const bool finite =
        std::isfinite(area.x) && std::isfinite(area.y) && std::isfinite(area.width) && std::isfinite(area.height);
    if (!finite || area.x < 0.0f || area.y < 0.0f || area.width < 0.0f || area.height < 0.0f ||
        area.XMax() > static_cast<float>(width_) || area.YMax() > static_cast<float>(height_)) {
        throw std::invalid_argument("safe area must lie inside the screen");
    }
    safeArea_ = area;
}

}  // namespace companion
