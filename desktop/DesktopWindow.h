#pragma once
// The desktop window: an SDL2 window whose renderer shows the scene through a SceneCanvas, paced by
// the display (vsync; the app's FramePacer keeps a floor where it does not; frames that show
// nothing new are not drawn, RedrawPolicy), and that turns the
// window's events into the scene's input: pointer and keys into Input, into the widgets through
// WidgetInput, fingers into touches, focus and minimising into the app's focus and pause. Escape is
// the back key and keypad Enter also counts as Enter. Keys a focused text field takes stay out of
// Input, except Enter: it closes the field and then reaches the scene as Return, so Enter in the
// typing field sends the question. Closing the window asks the frame loop to quit.
//
// Threads: main thread only; SDL's video subsystem must be initialised.

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "desktop/RedrawPolicy.h"
#include "desktop/SceneCanvas.h"
#include "desktop/WidgetInput.h"

namespace companion {

class FrameLoop;
class Scene;

class DesktopWindow {
public:
    struct Options {
        std::string title = "Companion";
        int width = 540;
        int height = 960;
        bool vsync = true;
    };

    // Throws std::runtime_error when the window or its renderer cannot be made.
    DesktopWindow(Scene& scene, Options options);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Handles every pending window event; false once the window was closed (the loop has then been
    // told the app quits).
    bool PumpEvents(FrameLoop& loop);
    void HandleEvent(const SDL_Event& event, FrameLoop& loop);
    // Draws the scene and presents it when the picture changed (RedrawPolicy), then waits for the
    // rest of the shortest frame (posted work ends the wait).
    void Present(double clockSeconds);
    // The window's current picture as a PNG; false (logged) when it could not be read or written.
    bool SaveScreenshot(const std::filesystem::path& path);
    // The window's current picture as RGBA rows, top to bottom; empty when it cannot be read.
    std::vector<std::uint8_t> Capture(int& width, int& height);

    SDL_Window* Window() { return window_; }
    WidgetInput& Widgets() { return widgets_; }
    SceneCanvas& Canvas() { return *canvas_; }
    const RedrawPolicy& Redraws() const { return redraw_; }
    bool Closed() const { return closed_; }
    // The window point of a screen point, for tests that send pointer events to the window.
    SDL_Point WindowPointOf(float screenX, float screenY) const;

private:
    Vector2 ScreenPoint(int windowX, int windowY) const;
    float PixelRatio() const;

    Scene& scene_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SceneCanvas> canvas_;
    WidgetInput widgets_;
    RedrawPolicy redraw_;
    bool closed_ = false;
};

}  // namespace companion
