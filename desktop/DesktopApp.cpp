#include "desktop/DesktopApp.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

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

const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// SDL tries its drivers in turn and ends on its offscreen one, which opens no window at all: with a
// display that cannot be reached the app would run unseen for ever. Only the drivers of the
// displays the environment names are tried (a driver set in SDL_VIDEODRIVER is the person's own
// choice and stays).
void HoldToTheNamedDisplays() {
    if (Variable("SDL_VIDEODRIVER") != nullptr) return;
    std::string drivers;
    if (Variable("WAYLAND_DISPLAY") != nullptr) drivers = "wayland";
    if (Variable("DISPLAY") != nullptr) drivers += drivers.empty() ? "x11" : ",x11";
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

// The display named, for the line that says it cannot be reached.
std::string NamedDisplays() {
    std::string named;
    if (const char* x11 = Variable("DISPLAY")) named = std::string("DISPLAY=") + x11;
    if (const char* wayland = Variable("WAYLAND_DISPLAY"))
        named += (named.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
    return named.empty() ? std::string("no display") : named;
}

class VideoSubsystem {
public:
    VideoSubsystem() : ok_((HoldToTheNamedDisplays(), SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)) {}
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

// Looks at the environment without connecting to a display. A variable that is set but empty
// counts as absent.
bool DesktopDisplayPresent() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

int RunDesktopApp(AppRuntime::Options options, const DesktopRunOptions& run) {
    VideoSubsystem video;
    if (!video.Ok()) {
        std::fprintf(stderr, "companion: no window can be opened: the display (%s) cannot be reached: %s\n",
                     NamedDisplays().c_str(), SDL_GetError());
        return 2;
    }
    std::FILE* errors = run.displayReached ? run.displayReached() : nullptr;
    if (errors == nullptr) errors = stderr;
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
        std::fprintf(errors, "companion: %s\n", error.what());
        runtime.Quit();
        return 2;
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
