#include "desktop/DesktopApp.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "adapters/sdl/SdlAudioSink.h"
#include "adapters/sdl/SdlMicrophone.h"
#include "app/CompanionScene.h"
#include "app/ReplaceableMicrophone.h"
#include "desktop/DefaultPhoneLayout.h"
#include "desktop/DesktopApplicationService.h"
#include "desktop/DesktopWindow.h"
#include "desktop/FramePacer.h"
#include "desktop/ScreenshotWriter.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/engine/audio/AudioOutputGroup.h"

namespace companion {
namespace {

class VideoSubsystem {
public:
    VideoSubsystem() : ok_(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
    ~VideoSubsystem() {
        if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
    bool Ok() const { return ok_; }

private:
    bool ok_;
};

}  // namespace

bool DesktopDisplayPresent() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

int RunDesktopApp(AppRuntime::Options options, const DesktopRunOptions& run) {
    VideoSubsystem video;
    if (!video.Ok()) {
        std::fprintf(stderr, "companion: no display for the window: %s\n", SDL_GetError());
        return 1;
    }
    // The speaker outlives the runtime, whose voice group points at it until the scene is gone.
    SdlAudioSink speaker(run.speakerPeriodFrames > 0 ? run.speakerPeriodFrames : SdlAudioSink::DefaultPeriodFrames);
    // Made before the scene, so the components get it; the window and its screenshots join later.
    DesktopApplicationService service;
    options.application = &service;
    AppRuntime runtime(std::move(options));
    runtime.Microphone().Replace(std::make_unique<SdlMicrophone>());
    runtime.Components().VoiceOutput().sink = &speaker;
    Scene& scene = runtime.GetScene();
    DefaultPhoneLayout::AddMissing(scene);

    std::unique_ptr<DesktopWindow> window;
    try {
        window =
            std::make_unique<DesktopWindow>(scene, DesktopWindow::Options{"Companion", run.width, run.height, true});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "companion: %s\n", error.what());
        runtime.Quit();
        return 1;
    }
    ScreenshotWriter screenshots(scene);
    service.Attach(&screenshots, &window->Canvas().Drawer());
    DesktopSession session{runtime, *window, service};

    FrameLoop& loop = runtime.Loop();
    // A release of the speak button, or the answer handed over, starts its frame at once.
    FramePacer pacer;
    const auto handle = [&](const SDL_Event& event) { window->HandleEvent(event, loop); };
    while (window->PumpEvents(loop)) {
        loop.Step();
        window->Present(scene.GetTime().UnscaledTime());
        if (service.QuitRequested() || loop.QuitRequested()) break;
        if (run.afterFrame && !run.afterFrame(session)) break;
        pacer.Wait(handle);
    }
    if (!loop.QuitRequested()) runtime.Quit();
    return 0;
}

}  // namespace companion
