/*
 * Renders a scene into an SDL surface in memory, copies the pixels out without row padding and
 * passes them to the PNG writer. Prepare builds surface, renderer and canvas in that order, since
 * each draws through the one before, and reuses them while the size stays the same. The shorter
 * forms all end in the sized Write, which must get true from Prepare before it touches the canvas.
 */
#include "desktop/ScreenshotWriter.h"

#include <cstring>
#include <exception>
#include <string>

#include "desktop/PngFile.h"
#include "desktop/SceneCanvas.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"

namespace companion {

ScreenshotWriter::ScreenshotWriter(Scene& scene) : scene_(scene) {}

ScreenshotWriter::~ScreenshotWriter() { Release(); }

void ScreenshotWriter::Release() {
    // The canvas goes first because it was built on the renderer, which in turn draws into the
    // surface. The nulls make a second call harmless.
    canvas_.reset();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    surface_ = nullptr;
}

bool ScreenshotWriter::Prepare(int width, int height) {
    // A failed Prepare releases everything, so a surface that is still here has its renderer and
    // canvas too.
    if (surface_ != nullptr && surface_->w == width && surface_->h == height) return true;
    Release();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_ != nullptr) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    // Also catches a failed surface, as renderer_ is still null from Release.
    if (renderer_ == nullptr) {
        Log::Error(std::string("Screenshot: no offscreen renderer: ") + SDL_GetError());
        Release();
        return false;
    }
    try {
        canvas_ = std::make_unique<SceneCanvas>(*renderer_);
    } catch (const std::exception& error) {
        Log::Error(std::string("Screenshot: ") + error.what());
        Release();
        return false;
    }
    return true;
}

bool ScreenshotWriter::Write(const std::filesystem::path& path, int width, int height, double clockSeconds,
                             const WidgetInput* input) {
    if (width <= 0 || height <= 0 || !Prepare(width, height)) return false;
    canvas_->Render(scene_, width, height, input, clockSeconds);
    // SDL may queue draw commands; without the flush the surface could lack the last ones.
    SDL_RenderFlush(renderer_);
    const int stride = surface_->pitch;
    pixels_.resize(static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height));
    SDL_LockSurface(surface_);
    // Copied row by row because the pitch may exceed width * 4.
    for (int row = 0; row < height; ++row) {
        std::memcpy(pixels_.data() + static_cast<std::size_t>(row) * width * 4,
                    static_cast<const std::uint8_t*>(surface_->pixels) + static_cast<std::size_t>(row) * stride,
                    static_cast<std::size_t>(width) * 4);
    }
    SDL_UnlockSurface(surface_);
    return PngFile::Write(path, width, height, pixels_, width * 4);
}

bool ScreenshotWriter::Write(const std::filesystem::path& path) {
    const Screen& screen = scene_.GetScreen();
    return Write(path, screen.Width(), screen.Height(), scene_.GetTime().UnscaledTime());
}

bool RenderSceneToPng(Scene& scene, const std::filesystem::path& path) { return ScreenshotWriter(scene).Write(path); }

}  // namespace companion
