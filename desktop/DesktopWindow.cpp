/*
 * Opens an SDL window with its renderer and canvas, turns the window's events into scene input,
 * and draws frames to the screen or into a pixel buffer. PumpEvents drains SDL's queue through
 * HandleEvent, which feeds Input and the widgets and tells the frame loop about focus, pause and
 * quit. Pointer positions pass through ScreenPoint, which relies on the canvas's current view.
 * Window events that spoil the picture invalidate redraw_, which Present hands to the canvas along
 * with the frame.
 */
#include "desktop/DesktopWindow.h"

#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "desktop/KeyMap.h"
#include "desktop/PngFile.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Input.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"

namespace companion {
namespace {

// Other buttons, such as the side buttons of a mouse, give nullopt, and the caller then ignores
// the press.
std::optional<MouseButton> ButtonOf(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::Primary;
        case SDL_BUTTON_RIGHT:
            return MouseButton::Secondary;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::Middle;
        default:
            return std::nullopt;
    }
}

}  // namespace

DesktopWindow::DesktopWindow(Scene& scene, Options options) : scene_(scene), widgets_(scene) {
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
    const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    // Without a GPU SDL's software renderer draws the window.
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | vsync);
    // The destructor does not run when a constructor throws, so from here on each failure gives
    // back by hand what was already made.
    if (renderer_ == nullptr) {
        SDL_DestroyWindow(window_);
        throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
    }
    try {
        canvas_ = std::make_unique<SceneCanvas>(*renderer_);
    } catch (...) {
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        throw;
    }
    // SDL sends SDL_TEXTINPUT only while text input is on, and those events are what feeds
    // TypeText.
    SDL_StartTextInput();
}

DesktopWindow::~DesktopWindow() {
    // The canvas was built on the renderer, so it goes while the renderer still exists; the window
    // goes last.
    canvas_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
}

// Output pixels per window unit, which differ on high-density displays: a window 540 wide with an
// output 1080 wide gives 2. A window of no width gives 1, which avoids dividing by zero.
float DesktopWindow::PixelRatio() const {
    int windowWidth = 1, outputWidth = 1, outputHeight = 1;
    SDL_GetWindowSize(window_, &windowWidth, nullptr);
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    return windowWidth > 0 ? static_cast<float>(outputWidth) / static_cast<float>(windowWidth) : 1.0f;
}

// Events count in window units but the view counts in output pixels, so the ratio is applied
// first: at ratio 2, x 100 enters the view as 200.
Vector2 DesktopWindow::ScreenPoint(int windowX, int windowY) const {
    const float ratio = PixelRatio();
    return canvas_->View().ToScreen(static_cast<float>(windowX) * ratio, static_cast<float>(windowY) * ratio);
}

// Undoes ScreenPoint in reverse order, view first and then ratio. The casts cut off fractions, so
// at ratio 2 an output x of 201 becomes window x 100.
SDL_Point DesktopWindow::WindowPointOf(float screenX, float screenY) const {
    const float ratio = PixelRatio();
    const PhoneView& view = canvas_->View();
    return {static_cast<int>(view.WindowX(screenX) / ratio), static_cast<int>(view.WindowY(screenY) / ratio)};
}

bool DesktopWindow::PumpEvents(FrameLoop& loop) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) HandleEvent(event, loop);
    return !closed_;
}

void DesktopWindow::HandleEvent(const SDL_Event& event, FrameLoop& loop) {
    Input& input = scene_.GetInput();
    switch (event.type) {
        case SDL_QUIT:
            // Closing the last window makes SDL send both a close event and SDL_QUIT; closed_ lets
            // only the first of them notify the loop.
            if (!closed_) loop.NotifyApplicationQuit();
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    if (!closed_) loop.NotifyApplicationQuit();
                    closed_ = true;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // The whole new output is drawn on, not the old size's part of it.
                    SDL_RenderSetViewport(renderer_, nullptr);
                    SDL_RenderSetClipRect(renderer_, nullptr);
                    redraw_.Invalidate();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                    // Uncovered: what the system kept of the window may be gone.
                    redraw_.Invalidate();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    loop.NotifyApplicationFocus(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    loop.NotifyApplicationFocus(false);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    loop.NotifyApplicationPause(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    redraw_.Invalidate();
                    loop.NotifyApplicationPause(false);
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEMOTION:
            // SDL also reports touches as made-up mouse events; taking those too would count each
            // finger twice.
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers come as touches
            input.MoveMouse(ScreenPoint(event.motion.x, event.motion.y));
            widgets_.PointerMove(ScreenPoint(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            const Vector2 point = ScreenPoint(event.button.x, event.button.y);
            // The position is updated before the button is looked up, so Input has the right point
            // when the press arrives, and even an unmapped button moves the mouse.
            input.MoveMouse(point);
            const auto button = ButtonOf(event.button.button);
            if (!button) break;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (down) {
                input.PressMouseButton(*button);
            } else {
                input.ReleaseMouseButton(*button);
            }
            // Only the primary button works the widgets, as a finger would.
            if (*button == MouseButton::Primary) {
                if (down) {
                    widgets_.PointerDown(point);
                } else {
                    widgets_.PointerUp(point);
                }
            }
            break;
        }
        case SDL_MOUSEWHEEL:
            input.Scroll({static_cast<float>(event.wheel.x), static_cast<float>(event.wheel.y)});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int width = 1, height = 1;
            SDL_GetWindowSize(window_, &width, &height);
            // SDL gives finger positions as fractions of the window, so they are scaled to window
            // units first: 0.5 across a width of 540 is 270. ScreenPoint then applies the pixel
            // ratio.
            const Vector2 point = ScreenPoint(static_cast<int>(event.tfinger.x * static_cast<float>(width)),
                                              static_cast<int>(event.tfinger.y * static_cast<float>(height)));
            const int finger = static_cast<int>(event.tfinger.fingerId);
            try {
                if (event.type == SDL_FINGERDOWN) {
                    // Input is told before the widgets, so when it throws for an unknown finger
                    // the widget call after it is skipped as well.
                    input.BeginTouch(finger, point);
                    widgets_.PointerDown(point, finger);
                } else if (event.type == SDL_FINGERMOTION) {
                    input.MoveTouch(finger, point);
                } else {
                    input.EndTouch(finger, point);
                    widgets_.PointerUp(point, finger);
                }
            } catch (const std::invalid_argument& error) {
                // A finger the window did not see go down; the system's report is dropped.
                Log::Warning(std::string("Touch: ") + error.what());
            }
            break;
        }
        case SDL_TEXTINPUT:
            widgets_.TypeText(event.text.text);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            const SDL_Keycode key = event.key.keysym.sym;
            // A held key counts as one press: its repeats go no further than this, except
            // Backspace, which keeps deleting in the focused field.
            if (down && event.key.repeat != 0) {
                if (key == SDLK_BACKSPACE) widgets_.Backspace();
                break;
            }
            // Keys the focused text field takes (the on-screen keyboard's keys) stay out of Input.
            if (down) {
                if (key == SDLK_BACKSPACE && widgets_.Backspace()) break;
                if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && widgets_.Enter()) {
                    // The field is closed; its Enter still reaches the scene as Return, which is
                    // what sends a typed question (the wizard's keypad Enter stays out).
                    input.PressKey(KeyCode::Return);
                    break;
                }
                if (key == SDLK_ESCAPE && widgets_.Escape()) break;
                // With a field focused, the space arrives as SDL_TEXTINPUT, so the key press must
                // not also work a widget or reach Input.
                if (key == SDLK_SPACE && widgets_.Focused() != nullptr) break;
                if (key == SDLK_SPACE) widgets_.SpaceDown();
            } else if (key == SDLK_SPACE) {
                widgets_.SpaceUp();
            }
            // Releases are not filtered by the focused field, so the release of a key whose press
            // the field took still gets here.
            const KeyCode code = KeyMap::FromSdl(key);
            if (code == KeyCode::None) break;
            if (down) {
                input.PressKey(code);
                if (code == KeyCode::KeypadEnter) input.PressKey(KeyCode::Return);
            } else {
                input.ReleaseKey(code);
                // Mirrors the press: keypad Enter, or the field's Enter above, pressed Return,
                // which would otherwise stay held.
                if (code == KeyCode::KeypadEnter) input.ReleaseKey(KeyCode::Return);
            }
            break;
        }
        default:
            break;
    }
}

void DesktopWindow::Present(double clockSeconds) {
    int width = 1, height = 1;
    // The size is asked for on each frame, so a resized window is drawn at its new size without
    // any stored copy to keep in step.
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    // A frame that shows what the last one showed is not drawn again: the window rests.
    if (canvas_->RenderIfChanged(scene_, width, height, &widgets_, clockSeconds, redraw_)) SDL_RenderPresent(renderer_);
}

// Draws without presenting and without passing redraw_, so the next Present still compares with
// the last frame it drew. Width and height are set even when the result is empty.
std::vector<std::uint8_t> DesktopWindow::Capture(int& width, int& height) {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    // The back buffer is undefined after a present: draw the current frame again and read it.
    canvas_->Render(scene_, width, height, &widgets_, scene_.GetTime().UnscaledTime());
    // Four bytes per pixel, multiplied as size_t so that a large output does not overflow int; 540
    // by 960 takes 2,073,600 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height));
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), width * 4) != 0) {
        Log::Error(std::string("Screenshot: cannot read the window: ") + SDL_GetError());
        return {};
    }
    return pixels;
}

bool DesktopWindow::SaveScreenshot(const std::filesystem::path& path) {
    int width = 0, height = 0;
    const auto pixels = Capture(width, height);
    // An empty capture has already been logged and stops here, before any file is written. The
    // rows are packed, so the stride is width times 4.
    return !pixels.empty() && PngFile::Write(path, width, height, pixels, width * 4);
}

}  // namespace companion
