// The companion app's entry point. The conversation scene is assembled piece by piece; for now the
// app runs its start-up services (sign-in, country lookup, configuration download, cloud store)
// against the configured backend, or against companion-backend in-process on loopback, reports how
// far the start-up got, and stops.

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "adapters/backend_client/BackendAuthenticationPlatform.h"
#include "adapters/backend_client/BackendCloudKeyValueStore.h"
#include "adapters/backend_client/BackendSession.h"
#include "adapters/curl/CurlHttpClient.h"
#include "adapters/gameservices/UnavailableGameServicesSignIn.h"
#include "app/DeploymentSettings.h"
#include "backend/BackendServer.h"
#include "config/CheckInternetConnectionService.h"
#include "config/CloudSaveManager.h"
#include "config/ConfigurationManager.h"
#include "config/GeoCountry.h"
#include "config/UserAutheticationService.h"
#include "platform/async/MainThread.h"
#include "platform/async/ThreadPool.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/SteadyClock.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Button.h"
#include "platform/log/Log.h"

namespace companion {
namespace {

struct Options {
    DeploymentSettings::Flags deployment;
    bool headless = false;
    double startUpSeconds = 15.0;
    std::string dataDirectory;
};

int Run(const Options& options) {
    MainThread::BindCurrentThread();
    const auto settings = DeploymentSettings::Load(options.deployment, DeploymentSettings::ProcessEnvironment());
    const std::filesystem::path data =
        options.dataDirectory.empty() ? Settings::DefaultDirectory() : std::filesystem::path(options.dataDirectory);

    BackendServer embedded;
    std::string embeddedUrl;
    if (settings.UsesEmbeddedBackend()) {
        BackendOptions backendOptions;
        backendOptions.databasePath = data / "backend.db";
        std::filesystem::create_directories(data);
        const int port = embedded.Start(backendOptions);
        embeddedUrl = "http://127.0.0.1:" + std::to_string(port);
        Log::Info("Embedded backend on " + embeddedUrl);
    }
    const DeploymentSettings deployment = settings.Completed(embeddedUrl);

    Settings store(data);
    ThreadPool pool(4);
    CurlHttpClient http(pool);
    UnavailableGameServicesSignIn gameServices;
    BackendClientOptions clientOptions;
    clientOptions.baseUrl = *deployment.BackendServerUrl;
    clientOptions.sessionTokenFile = data / "session-token";
    auto session = BackendSession::Create(http, clientOptions);
    BackendAuthenticationPlatform platform(session);
    BackendCloudKeyValueStore cloudStore(session);

    SteadyClock clock;
    Scene scene;
    FrameLoop loop(scene, clock);

    auto& panel = scene.CreateObject("NoInternetConnectionScreen");
    panel.CreateChild("RetryButton").AddComponent<Button>();
    panel.SetActive(false);
    auto& loginPanel = scene.CreateObject("LoginScreen");
    loginPanel.CreateChild("LoginButton").AddComponent<Button>();
    loginPanel.SetActive(false);

    auto& connectivity = scene.CreateObject("CheckInternetConnectionService").AddComponent<CheckInternetConnectionService>(http);
    connectivity.NoInternetConnectionScreen = &panel;
    connectivity.ProbeAddress = *deployment.ConnectivityProbeUrl;
    auto& auth = scene.CreateObject("UserAutheticationService")
                     .AddComponent<UserAutheticationService>(platform, gameServices, store);
    auth.CheckInternetConnectionService = &connectivity;
    auth.LoginScreen = &loginPanel;
    auto& geo = scene.CreateObject("GeoCountry").AddComponent<GeoCountry>(http, store);
    geo.GeolocationEndpoint = *deployment.GeolocationEndpoint;
    ConfigurationManager::BackendServerUrl = *deployment.BackendServerUrl;
    auto& manager = scene.CreateObject("ConfigurationManager").AddComponent<ConfigurationManager>(http);
    manager.UserAutheticationService = &auth;
    manager.GeoCountry = &geo;
    auto& cloud = scene.CreateObject("CloudSaveManager").AddComponent<CloudSaveManager>(cloudStore);
    cloud.UserAutheticationService = &auth;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.startUpSeconds);
    while (!(manager.ApplicationServerConfigurationReady() && cloud.CloudSaveManagerReady())) {
        if (std::chrono::steady_clock::now() > deadline) break;
        loop.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    const bool ready = manager.ApplicationServerConfigurationReady();
    if (ready) {
        const auto configuration = manager.ApplicationServerConfiguration();
        std::printf("Start-up complete: signed in, configuration downloaded (speech region \"%s\", %d saved questions), "
                    "cloud store ready; country \"%s\", continent \"%s\".\n",
                    configuration->CognitiveConfiguration.CognitiveRegion.c_str(),
                    configuration->AplicationSettings.NumberOfSavedQuestions, geo.UserCountry().c_str(),
                    geo.Continent().c_str());
    } else {
        std::printf("Start-up did not complete within %.0f s: %s.\n", options.startUpSeconds,
                    auth.AccessToken() ? "signed in, but no configuration arrived" : "not signed in");
    }
    std::printf("The conversation scene (setup wizard, speech, avatar) is not assembled yet; the app stops here.\n");
    loop.NotifyApplicationQuit();
    return ready ? 0 : 1;
}

}  // namespace
}  // namespace companion

int main(int argc, char** argv) {
    CLI::App app{"Companion: a hold-to-talk voice companion."};
    companion::Options options;
    companion::DeploymentSettings::AddFlags(app, options.deployment);
    app.add_flag("--headless", options.headless, "Run without a window (scripted input, WAV in and out)");
    app.add_option("--start-up-seconds", options.startUpSeconds, "How long to wait for the start-up services")
        ->check(CLI::PositiveNumber);
    app.add_option("--data-dir", options.dataDirectory,
                   "Where the app keeps its settings and session (default $XDG_DATA_HOME/companion)");
    CLI11_PARSE(app, argc, argv);
    try {
        return companion::Run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "companion: %s\n", error.what());
        return 2;
    }
}
