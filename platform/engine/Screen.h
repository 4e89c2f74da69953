#pragma once
// The screen the app is shown on, as the front-end reports it: size in pixels, pixel density,
// orientation, the safe area (the part not covered by notches and system bars), whether the
// on-screen keyboard is open and the part of the screen it covers while it is. The state persists
// from frame to frame until the front-end changes it. Until a safe area is set it follows the whole
// screen; until a keyboard area is set it is the lower KeyboardShare of the screen, about what a
// phone's keyboard in portrait covers with its suggestion strip and the text bar an engine shows
// above it.
// Owned by the Scene (Scene::GetScreen(), Component::GetScreen()). Main thread only.

#include <optional>

#include "platform/engine/Rect.h"

namespace companion {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

class Screen {
public:
    Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    float Dpi() const { return dpi_; }
    ScreenOrientation Orientation() const { return orientation_; }
    Rect SafeArea() const;
    bool OnScreenKeyboardVisible() const { return keyboardVisible_; }
    // Where the on-screen keyboard is (or would be) shown, in screen pixels.
    Rect OnScreenKeyboardArea() const;

    static constexpr float KeyboardShare = 0.45f;

    // Bad values (a size or density not above 0, a safe or keyboard area reaching outside the
    // screen) throw std::invalid_argument and leave the state as it was.
    void SetSize(int width, int height);
    void SetDpi(float dpi);
    void SetOrientation(ScreenOrientation orientation) { orientation_ = orientation; }
    void SetSafeArea(Rect area);
    void SetOnScreenKeyboardVisible(bool visible) { keyboardVisible_ = visible; }
    void SetOnScreenKeyboardArea(Rect area);

private:
    bool Inside(Rect area) const;

    // A phone-shaped portrait screen until the front-end says otherwise.
    int width_ = 1080;
    int height_ = 1920;
    float dpi_ = 420.0f;
    ScreenOrientation orientation_ = ScreenOrientation::Portrait;
    std::optional<Rect> safeArea_;
    std::optional<Rect> keyboardArea_;
    bool keyboardVisible_ = false;
};

}  // namespace companion
