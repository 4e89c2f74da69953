#pragma once
// Everything one run of the app needs, made in dependency order and torn down in reverse: the
// embedded companion-backend when no backend address is configured, the settings store, the thread
// pool and the libcurl HTTP client, the sign-in platform and cloud store of the backend client, the
// speech engines the deployment chose (SpeechEngines), the stand-ins of the store review and push services, the microphone
// (a ReplaceableMicrophone the caller fills) and its permission, the steady clock, the scene with
// every component (CompanionScene), the frame loop and the application service.
//
// Frames are paced at 60 per second on the steady clock, as a display would pace them; work posted
// to the main thread between frames wakes the loop for an extra frame at once. Step runs one,
// StepUntil runs them until a condition holds.
//
// Threads: make, use and destroy it on one thread, which becomes the main thread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "settings/DeploymentSettings.h"

namespace companion {

class CompanionScene;
class ApplicationService;
class FrameLoop;
class HeadlessApplicationService;
class ReplaceableMicrophone;
class Scene;
class TimedSpeechSynthesizerFactory;
struct PlayerBotConfiguration;

class AppRuntime {
public:
    static constexpr std::chrono::nanoseconds FrameInterval{16'666'667};

    struct Options {
        // As loaded from the file, the environment and the flags; completed here.
        DeploymentSettings deployment;
        std::filesystem::path dataDirectory;
        // A profile stored under the wizard's cloud key before the scene starts, so the wizard loads
        // it as the saved profile; none leaves the player's stored profile (or the wizard's first
        // page) as it is.
        std::shared_ptr<PlayerBotConfiguration> profile;
        // The front-end's application service (the desktop window's); none gives the headless one.
        ApplicationService* application = nullptr;
    };

    // Starts the embedded backend when needed and builds the scene (not loaded yet). Throws
    // std::runtime_error (or a more precise error) when something the run needs cannot be had.
    explicit AppRuntime(Options options);
    ~AppRuntime();
    AppRuntime(const AppRuntime&) = delete;
    AppRuntime& operator=(const AppRuntime&) = delete;

    const DeploymentSettings& Deployment() const;
    Scene& GetScene();
    FrameLoop& Loop();
    CompanionScene& Components();
    // Opens pages, quits, takes screenshots and sets the sky for the components: the front-end's,
    // or the headless one.
    ApplicationService& Application();
    HeadlessApplicationService& HeadlessApplication();
    ReplaceableMicrophone& Microphone();
    // How long the latest synthesis took, for the headless app's timings.
    const TimedSpeechSynthesizerFactory& SynthesisTimes() const;

    // One frame, then a wait until the next frame is due.
    void Step();
    // Frames until the condition holds (checked before each frame) or `limit` has passed on the
    // steady clock; true when it held.
    bool StepUntil(const std::function<bool()>& condition, std::chrono::duration<double> limit);
    // Tells every component the app quits (the chat history is stored).
    void Quit();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::chrono::steady_clock::time_point nextFrame_;
    bool wokenEarly_ = false;
};

}  // namespace companion
