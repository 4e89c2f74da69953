#pragma once
// Draws a scene offscreen, as the desktop window would show it, and saves it as a PNG: SDL's
// software renderer draws into a surface in memory, so it needs no display (the headless app takes
// its screenshots with it). The writer keeps its renderer and font between shots and remakes them
// when the size changes.
//
// RenderSceneToPng is the one-shot form: a writer for one picture at the scene's screen size.
//
// Threads: main thread only (it lays out and reads the scene).

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace companion {

class Scene;
class SceneCanvas;
class WidgetInput;

class ScreenshotWriter {
public:
    explicit ScreenshotWriter(Scene& scene);
    ~ScreenshotWriter();
    ScreenshotWriter(const ScreenshotWriter&) = delete;
    ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

    // Draws the scene at that size (the view is the phone-shaped part of it) and saves it; false
    // (logged) when the picture could not be made or written.
    bool Write(const std::filesystem::path& path, int width, int height, double clockSeconds = 0.0,
               const WidgetInput* input = nullptr);
    // At the scene's screen size.
    bool Write(const std::filesystem::path& path);
    bool operator()(const std::filesystem::path& path) { return Write(path); }

    // The canvas of the latest shot (its drawer knows the texts drawn); null before the first.
    SceneCanvas* Canvas() { return canvas_.get(); }
    // The RGBA pixels of the latest shot, rows top to bottom.
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

private:
    bool Prepare(int width, int height);
    void Release();

    Scene& scene_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SceneCanvas> canvas_;
    std::vector<std::uint8_t> pixels_;
};

bool RenderSceneToPng(Scene& scene, const std::filesystem::path& path);

}  // namespace companion
