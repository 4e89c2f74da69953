#include "app/AppRuntime.h"

#include <stdexcept>
#include <thread>
#include <utility>

#include "adapters/backend_client/BackendAuthenticationPlatform.h"
#include "adapters/backend_client/BackendCloudKeyValueStore.h"
#include "adapters/backend_client/BackendSession.h"
#include "adapters/curl/CurlHttpClient.h"
#include "adapters/gameservices/UnavailableAnalyticsConsent.h"
#include "adapters/gameservices/UnavailableGameServicesPlatform.h"
#include "adapters/gameservices/UnavailableGameServicesSignIn.h"
#include "adapters/gameservices/UnavailableInAppReview.h"
#include "adapters/gameservices/UnavailablePushNotifications.h"
#include "app/CompanionScene.h"
#include "app/CurrentAvatarVoice.h"
#include "app/EmbeddedBackendOptions.h"
#include "app/HeadlessApplicationService.h"
#include "app/LocalSpeechSynthesizerFactory.h"
#include "app/ProfilePreStore.h"
#include "app/ReplaceableMicrophone.h"
#include "app/SpeechEngines.h"
#include "app/TimedSpeechSynthesizerFactory.h"
#include "avatar/CharacterProperties.h"
#include "backend/BackendServer.h"
#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/async/MainThread.h"
#include "platform/async/ThreadPool.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Settings.h"
#include "platform/engine/SteadyClock.h"
#include "platform/engine/microphone/AlwaysGrantedMicrophonePermission.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"

namespace companion {
namespace {

constexpr std::size_t kWorkerThreads = 4;
// How long the end of a run waits for work still coming back to the main thread, and how long
// without any that counts as settled.
constexpr std::chrono::seconds kSettleLimit{3};
constexpr std::chrono::milliseconds kSettleQuiet{300};

std::string StartEmbeddedBackend(BackendServer& backend, const DeploymentSettings& settings,
                                 const std::filesystem::path& data) {
    if (!settings.UsesEmbeddedBackend()) return {};
    std::filesystem::create_directories(data);
    const BackendOptions options = EmbeddedBackendOptions(settings, data);
    const int port = backend.Start(options);
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    Log::App("Embedded backend on " + url +
             (options.responder == BackendOptions::Responder::OpenAi
                  ? ", answering with " + options.openAi.model + " at " + options.openAi.url
                  : std::string(", answering with the builtin responder")));
    return url;
}

// How long storing a profile given on the command line may take before the start gives up.
constexpr std::chrono::seconds kPreStoreLimit{30};

// Stores the profile under the wizard's cloud key before the scene starts, so the wizard finds it
// as a saved profile. It signs in as the start-up does, with the session stored in the data folder,
// so the returning player stays the same one (and keeps the history and items the backend holds for
// them); only a folder without a session makes a new player. It runs on a thread of its own: the
// store's work completes off the main thread, which is the one waiting here.
void PreStore(BackendSession& session, CloudKeyValueStore& store, const PlayerBotConfiguration& profile) {
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            session.LoadStoredSession();
            auto signIn = session.SignInAnonymously(true);
            if (!signIn.Wait(kPreStoreLimit)) throw std::runtime_error("the sign-in did not answer");
            signIn.Get();
            auto stored = PreStoreProfile(store, Json::Write(profile));
            if (!stored.Wait(kPreStoreLimit)) throw std::runtime_error("the cloud store did not answer");
            stored.Get();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker.join();
    if (!failure) return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("the profile could not be stored for the wizard: ") + error.what());
    }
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
          speechEngines(deployment, CompanionScene::Avatars(), avatarVoice),
          synthesizers(speechEngines.Synthesizers()),
          application(options.application != nullptr ? *options.application : headlessApplication) {
        if (options.profile) PreStore(*session, cloudStore, *options.profile);
        CompanionScene::Platform platform{http,         authentication,
                                          gameServices, cloudStore,
                                          store,        speechEngines.Recognizers(),
                                          synthesizers, microphone,
                                          permission,   application,
                                          review,       gameServicesPlatform,
                                          consent,      push};
        CompanionScene::Addresses addresses{*deployment.BackendServerUrl, *deployment.GeolocationEndpoint,
                                            *deployment.ConnectivityProbeUrl, deployment.PrivacyPolicyUrl.value_or(""),
                                            deployment.TermsOfUseUrl.value_or("")};
        components = std::make_unique<CompanionScene>(scene, platform, addresses);
        // The local engines speak Romanian and Spanish in the avatar's own variant.
        ConfigurationManager* configuration = components->Configuration;
        avatarVoiceChanges = configuration->OnBotConfigurationChangedEvent.Subscribe([this, configuration] {
            const auto profile = configuration->PlayerBotConfiguration();
            avatarVoice.Set(profile != nullptr && profile->AvatarProperties != nullptr
                                ? profile->AvatarProperties->VoiceName
                                : std::string());
        });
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
    UnavailableInAppReview review;
    UnavailableGameServicesPlatform gameServicesPlatform;
    UnavailableAnalyticsConsent consent;
    UnavailablePushNotifications push;
    CurrentAvatarVoice avatarVoice;
    SpeechEngines speechEngines;
    TimedSpeechSynthesizerFactory synthesizers;
    ReplaceableMicrophone microphone;
    AlwaysGrantedMicrophonePermission permission;
    SteadyClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
    HeadlessApplicationService headlessApplication{loop};
    ApplicationService& application;
    std::unique_ptr<CompanionScene> components;
    Subscription avatarVoiceChanges;
};

AppRuntime::AppRuntime(Options options) {
    MainThread::BindCurrentThread();
    parts_ = std::make_unique<Parts>(options);
    nextFrame_ = std::chrono::steady_clock::now();
}

AppRuntime::~AppRuntime() {
    // Work still coming back to the main thread (a synthesis that completes after the quit, the
    // coroutine awaiting it) runs while its components are still there, so it ends rather than
    // being dropped with what it holds; what still arrives after a bounded while is dropped.
    const auto until = std::chrono::steady_clock::now() + kSettleLimit;
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < until) {
        if (MainThread::Drain() > 0) quietSince = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - quietSince > kSettleQuiet) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    MainThread::Clear();
}

const DeploymentSettings& AppRuntime::Deployment() const { return parts_->deployment; }
Scene& AppRuntime::GetScene() { return parts_->scene; }
FrameLoop& AppRuntime::Loop() { return parts_->loop; }
CompanionScene& AppRuntime::Components() { return *parts_->components; }
ApplicationService& AppRuntime::Application() { return parts_->application; }
HeadlessApplicationService& AppRuntime::HeadlessApplication() { return parts_->headlessApplication; }
ReplaceableMicrophone& AppRuntime::Microphone() { return parts_->microphone; }
const TimedSpeechSynthesizerFactory& AppRuntime::SynthesisTimes() const { return parts_->synthesizers; }

void AppRuntime::Step() {
    parts_->loop.Step();
    // A frame run early for posted work is an extra one: the paced frame is still due on time.
    if (!wokenEarly_) nextFrame_ += FrameInterval;
    const auto now = std::chrono::steady_clock::now();
    // A frame that ran long is not made up for by rushing the next ones.
    if (nextFrame_ < now) nextFrame_ = now;
    // Work posted from another thread (a chat answer, a synthesised line) wakes the loop, so the
    // next frame handles it at once.
    wokenEarly_ = MainThread::WaitForWork(nextFrame_) && std::chrono::steady_clock::now() < nextFrame_;
}

bool AppRuntime::StepUntil(const std::function<bool()>& condition, std::chrono::duration<double> limit) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Step();
    }
    return true;
}

void AppRuntime::Quit() { parts_->loop.NotifyApplicationQuit(); }

}  // namespace companion
