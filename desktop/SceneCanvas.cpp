/*
 * Draws a frame in two steps: BuildFrame sizes the ImGui context, lays the scene out and fills the
 * background draw list, and Rasterise clears the output, fills the sky bands through the renderer
 * and puts the ImGui geometry on top. Render runs both in a row, while RenderIfChanged asks a
 * RedrawPolicy in between and leaves out the second step for an unchanged frame. The steps share
 * view_ and the context's draw data, so Rasterise draws what the latest BuildFrame left.
 */
#include "desktop/SceneCanvas.h"

#include <imgui.h>
#include <imgui_impl_sdlrenderer.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "desktop/DesktopFont.h"
#include "desktop/RedrawPolicy.h"

namespace companion {

class SceneCanvas::ContextScope {
public:
    explicit ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~ContextScope() { ImGui::SetCurrentContext(previous_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ImGuiContext* previous_;
};

SceneCanvas::SceneCanvas(SDL_Renderer& renderer) : renderer_(renderer) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    // A constructor that throws gets no destructor call, so a failed font load or backend start
    // destroys the context here and puts the previous one back before passing the exception on.
    try {
        ImGuiIO& io = ImGui::GetIO();
        // Null names keep ImGui from writing its settings and log files into the working
        // directory.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        font_ = DesktopFont::Load(*io.Fonts);
        if (!ImGui_ImplSDLRenderer_Init(&renderer_)) throw std::runtime_error("ImGui cannot use the SDL renderer");
    } catch (...) {
        ImGui::DestroyContext(context_);
        ImGui::SetCurrentContext(previous);
        throw;
    }
    drawer_ = std::make_unique<SceneDrawer>(*font_);
    // The sky is filled by the renderer without blending, far cheaper than blended geometry.
    drawer_->drawSky = false;
    ImGui::SetCurrentContext(previous);
}

SceneCanvas::~SceneCanvas() {
    ContextScope scope(context_);
    // A frame that an exception cut short in BuildFrame is closed first.
    if (frameOpen_) ImGui::EndFrame();
    // The backend keeps its data in the context, so it shuts down while the context still exists.
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui::DestroyContext(context_);
    // The scope restores a context that may be this one only if it was current before.
}

void SceneCanvas::BuildFrame(Scene& scene, int outputWidth, int outputHeight, const WidgetInput* input,
                             double clockSeconds) {
    ContextScope scope(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {static_cast<float>(outputWidth), static_cast<float>(outputHeight)};
    // ImGui wants a positive step; what moves here follows clockSeconds and the scene, so a
    // constant will do.
    io.DeltaTime = 1.0f / 60.0f;
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui::NewFrame();
    frameOpen_ = true;
    view_ = PhoneView::Fit(outputWidth, outputHeight);
    // Layout goes first, as Draw reads the rectangles it writes.
    SceneDrawer::Layout(scene, view_);
    drawer_->Draw(scene, view_, *ImGui::GetBackgroundDrawList(), input, clockSeconds);
    ImGui::Render();
    frameOpen_ = false;
}

void SceneCanvas::Render(Scene& scene, int outputWidth, int outputHeight, const WidgetInput* input,
                         double clockSeconds) {
    BuildFrame(scene, outputWidth, outputHeight, input, clockSeconds);
    Rasterise();
}

bool SceneCanvas::RenderIfChanged(Scene& scene, int outputWidth, int outputHeight, const WidgetInput* input,
                                  double clockSeconds, RedrawPolicy& policy) {
    BuildFrame(scene, outputWidth, outputHeight, input, clockSeconds);
    // The sky's colours and the output size are drawn by the renderer, not the draw lists.
    std::uint8_t extra[SceneDrawer::SkyBands * 3 + 8];
    for (int band = 0; band < SceneDrawer::SkyBands; ++band) {
        const Color c = drawer_->SkyColor(band);
        // Cut to bytes as Rasterise does, so a colour change too small to alter the output does
        // not count.
        extra[band * 3] = static_cast<std::uint8_t>(c.r * 255.0f);
        extra[band * 3 + 1] = static_cast<std::uint8_t>(c.g * 255.0f);
        extra[band * 3 + 2] = static_cast<std::uint8_t>(c.b * 255.0f);
    }
    // The last 8 bytes take the two sizes, 4 each.
    std::memcpy(extra + SceneDrawer::SkyBands * 3, &outputWidth, 4);
    std::memcpy(extra + SceneDrawer::SkyBands * 3 + 4, &outputHeight, 4);
    {
        ContextScope scope(context_);
        // The draw data belongs to the current context, hence the scope.
        if (!policy.Changed(*ImGui::GetDrawData(), extra)) return false;
    }
    Rasterise();
    return true;
}

void SceneCanvas::Rasterise() {
    ContextScope scope(context_);
    // The bars beside the phone view.
    SDL_SetRenderDrawColor(&renderer_, 24, 26, 32, 255);
    SDL_RenderClear(&renderer_);
    SDL_SetRenderDrawBlendMode(&renderer_, SDL_BLENDMODE_NONE);
    for (int band = 0; band < SceneDrawer::SkyBands; ++band) {
        const Rect r = SceneDrawer::SkyBand(view_, band);
        const Color c = drawer_->SkyColor(band);
        const SDL_Rect fill{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                            static_cast<int>(r.height)};
        SDL_SetRenderDrawColor(&renderer_, static_cast<Uint8>(c.r * 255.0f), static_cast<Uint8>(c.g * 255.0f),
                               static_cast<Uint8>(c.b * 255.0f), 255);
        SDL_RenderFillRect(&renderer_, &fill);
    }
    // Last, so that the UI blends over the sky bands.
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace companion
