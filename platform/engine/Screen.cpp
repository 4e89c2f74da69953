/*
 * Stores the screen's state and fills in a default for an area that has not been set, computed
 * from the current size at each read. Areas are checked against the size held at that moment, so
 * when both change, SetSize has to come before the area setters.
 */
#include "platform/engine/Screen.h"

#include <cmath>
#include <stdexcept>

namespace companion {

Rect Screen::SafeArea() const {
    if (safeArea_) return *safeArea_;
    return Rect{0.0f, 0.0f, static_cast<float>(width_), static_cast<float>(height_)};
}

Rect Screen::OnScreenKeyboardArea() const {
    if (keyboardArea_) return *keyboardArea_;
    // At the default height of 1920 this is 1920 * 0.45 = 864 pixels, up from y = 0.
    return Rect{0.0f, 0.0f, static_cast<float>(width_), std::round(static_cast<float>(height_) * KeyboardShare)};
}

void Screen::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("screen size must be positive");
    // Areas of the old size that would reach outside the new screen are dropped.
    const auto fits = [width, height](const std::optional<Rect>& area) {
        // Only the far edges need testing, since Inside() already refused negative origins; an
        // area reaching y = 1800 is dropped when the height becomes 1080.
        return !area || (area->XMax() <= static_cast<float>(width) && area->YMax() <= static_cast<float>(height));
    };
    if (!fits(safeArea_)) safeArea_.reset();
    if (!fits(keyboardArea_)) keyboardArea_.reset();
    width_ = width;
    height_ = height;
}

void Screen::SetDpi(float dpi) {
    // NaN and infinity would both pass the dpi <= 0 test.
    if (!std::isfinite(dpi) || dpi <= 0.0f) throw std::invalid_argument("screen dpi must be positive");
    dpi_ = dpi;
}

bool Screen::Inside(Rect area) const {
    const bool finite =
        std::isfinite(area.x) && std::isfinite(area.y) && std::isfinite(area.width) && std::isfinite(area.height);
    // Edges are inclusive, so a full-screen or zero-sized area is accepted.
    return finite && area.x >= 0.0f && area.y >= 0.0f && area.width >= 0.0f && area.height >= 0.0f &&
           area.XMax() <= static_cast<float>(width_) && area.YMax() <= static_cast<float>(height_);
}

void Screen::SetSafeArea(Rect area) {
    if (!Inside(area)) throw std::invalid_argument("safe area must lie inside the screen");
    safeArea_ = area;
}

void Screen::SetOnScreenKeyboardArea(Rect area) {
    if (!Inside(area)) throw std::invalid_argument("keyboard area must lie inside the screen");
    keyboardArea_ = area;
}

}  // namespace companion
