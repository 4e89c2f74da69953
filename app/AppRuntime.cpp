#include "app/AppRuntime.h"

#include <stdexcept>
#include <thread>
#include <utility>

#include "adapters/backend_client/BackendAuthenticationPlatform.h"
#include "adapters/backend_client/BackendCloudKeyValueStore.h"
#include "adapters/backend_client/BackendSession.h"
#include "adapters/curl/CurlHttpClient.h"
#include "adapters/espeak/EspeakSpeechSynthesizerFactory.h"
#include "adapters/gameservices/UnavailableGameServicesSignIn.h"
#include "adapters/pocketsphinx/PocketsphinxRecognizerFactory.h"
#include "app/CompanionScene.h"
#include "app/ReplaceableMicrophone.h"
#include "app/TimedSpeechSynthesizerFactory.h"
#include "backend/BackendServer.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/async/MainThread.h"
#include "platform/async/ThreadPool.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Settings.h"
#include "platform/engine/SteadyClock.h"
#include "platform/engine/microphone/AlwaysGrantedMicrophonePermission.h"
#include "platform/log/Log.h"
#include "platform/speech/RegionalSpeechSynthesizerFactory.h"
#include "platform/speech/recognition/RegionalSpeechRecognizerFactory.h"

namespace companion {
namespace {

// The speech region the backend names for the on-device engines.
constexpr const char* kLocalSpeechRegion = "local";
constexpr std::size_t kWorkerThreads = 4;

std::string StartEmbeddedBackend(BackendServer& backend, const DeploymentSettings& settings,
                                 const std::filesystem::path& data) {
    if (!settings.UsesEmbeddedBackend()) return {};
    BackendOptions options;
    std::filesystem::create_directories(data);
    options.databasePath = data / "backend.db";
    const int port = backend.Start(options);
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    Log::App("Embedded backend on " + url);
    return url;
}

}  // namespace

// Members in dependency order: each may use those above it, and they go in reverse.
struct AppRuntime::Parts {
    explicit Parts(Options& options)
        : data(options.dataDirectory.empty() ? Settings::DefaultDirectory() : options.dataDirectory),
          embeddedUrl(StartEmbeddedBackend(embedded, options.deployment, data)),
          deployment(options.deployment.Completed(embeddedUrl)),
          store(data),
          http(pool),
          session(BackendSession::Create(http, ClientOptions(deployment, data))),
          authentication(session),
          cloudStore(session),
          synthesizers(regionalSynthesizers) {
        if (deployment.SpeechEngine == SpeechEngineChoice::Cloud) {
            throw std::runtime_error("the cloud speech engines are not part of this build; use --speech-engine local");
        }
        regionalSynthesizers.Register(kLocalSpeechRegion, espeak);
        regionalRecognizers.Register(kLocalSpeechRegion, pocketsphinx);
        CompanionScene::Platform platform{http,          authentication, gameServices, cloudStore, store,
                                          regionalRecognizers, synthesizers, microphone, permission};
        CompanionScene::Addresses addresses{*deployment.BackendServerUrl, *deployment.GeolocationEndpoint,
                                            *deployment.ConnectivityProbeUrl};
        components = std::make_unique<CompanionScene>(scene, platform, addresses, std::move(options.profile));
    }

    static BackendClientOptions ClientOptions(const DeploymentSettings& deployment, const std::filesystem::path& data) {
        BackendClientOptions client;
        client.baseUrl = *deployment.BackendServerUrl;
        client.sessionTokenFile = data / "session-token";
        return client;
    }

    const std::filesystem::path data;
    BackendServer embedded;
    const std::string embeddedUrl;
    const DeploymentSettings deployment;
    Settings store;
    ThreadPool pool{kWorkerThreads};
    CurlHttpClient http;
    std::shared_ptr<BackendSession> session;
    BackendAuthenticationPlatform authentication;
    BackendCloudKeyValueStore cloudStore;
    UnavailableGameServicesSignIn gameServices;
    EspeakSpeechSynthesizerFactory espeak;
    PocketsphinxRecognizerFactory pocketsphinx;
    RegionalSpeechSynthesizerFactory regionalSynthesizers;
    RegionalSpeechRecognizerFactory regionalRecognizers;
    TimedSpeechSynthesizerFactory synthesizers;
    ReplaceableMicrophone microphone;
    AlwaysGrantedMicrophonePermission permission;
    SteadyClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
    std::unique_ptr<CompanionScene> components;
};

AppRuntime::AppRuntime(Options options) {
    MainThread::BindCurrentThread();
    parts_ = std::make_unique<Parts>(options);
    nextFrame_ = std::chrono::steady_clock::now();
}

AppRuntime::~AppRuntime() {
    // Work still queued for the main thread refers to components that are about to go.
    MainThread::Clear();
}

const DeploymentSettings& AppRuntime::Deployment() const { return parts_->deployment; }
Scene& AppRuntime::GetScene() { return parts_->scene; }
FrameLoop& AppRuntime::Loop() { return parts_->loop; }
CompanionScene& AppRuntime::Components() { return *parts_->components; }
ReplaceableMicrophone& AppRuntime::Microphone() { return parts_->microphone; }
const TimedSpeechSynthesizerFactory& AppRuntime::SynthesisTimes() const { return parts_->synthesizers; }

void AppRuntime::Step() {
    parts_->loop.Step();
    nextFrame_ += FrameInterval;
    const auto now = std::chrono::steady_clock::now();
    // A frame that ran long is not made up for by rushing the next ones.
    if (nextFrame_ < now) nextFrame_ = now;
    std::this_thread::sleep_until(nextFrame_);
}

bool AppRuntime::StepUntil(const std::function<bool()>& condition, std::chrono::duration<double> limit) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Step();
    }
    return true;
}

void AppRuntime::Quit() { parts_->loop.NotifyApplicationQuit(); }

}  // namespace companion
