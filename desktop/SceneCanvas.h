#pragma once
// Renders a scene with SDL2 and Dear ImGui: an ImGui context of its own (with the app's font in its
// atlas) on an SDL renderer, and a SceneDrawer that fills the context's background draw list each
// frame. The desktop window renders through one on its window's renderer; the screenshot writer
// through another on a software renderer that draws into memory.
//
// Threads: main thread only. Each call makes this canvas's ImGui context current and restores the
// one that was current before.

#include <SDL.h>

#include <memory>

#include "desktop/PhoneView.h"
#include "desktop/SceneDrawer.h"

struct ImGuiContext;
struct ImFont;

namespace companion {

class RedrawPolicy;
class Scene;
class WidgetInput;

class SceneCanvas {
public:
    // The renderer must outlive the canvas. Throws std::runtime_error when the font cannot be read.
    explicit SceneCanvas(SDL_Renderer& renderer);
    ~SceneCanvas();
    SceneCanvas(const SceneCanvas&) = delete;
    SceneCanvas& operator=(const SceneCanvas&) = delete;

    // Lays the scene out for the view and draws it on the whole output, without presenting it.
    void Render(Scene& scene, int outputWidth, int outputHeight, const WidgetInput* input, double clockSeconds);
    // Builds the frame and draws it only when the policy finds it changed; true when it drew.
    bool RenderIfChanged(Scene& scene, int outputWidth, int outputHeight, const WidgetInput* input, double clockSeconds,
                         RedrawPolicy& policy);
    // Builds the frame's draw lists only (what Render does before the renderer rasterises them).
    void BuildFrame(Scene& scene, int outputWidth, int outputHeight, const WidgetInput* input, double clockSeconds);

    SceneDrawer& Drawer() { return *drawer_; }
    ImFont& Font() { return *font_; }
    const PhoneView& View() const { return view_; }

private:
    class ContextScope;

    void Rasterise();

    SDL_Renderer& renderer_;
    ImGuiContext* context_ = nullptr;
    ImFont* font_ = nullptr;
    std::unique_ptr<SceneDrawer> drawer_;
    PhoneView view_;
    bool frameOpen_ = false;
};

}  // namespace companion
