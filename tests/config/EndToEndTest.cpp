// The start-up chain on the real adapters against companion-backend, run in-process on loopback:
// sign-in, country lookup, configuration download, and the cloud store through CloudSaveManager.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "adapters/backend_client/BackendAuthenticationPlatform.h"
#include "adapters/backend_client/BackendCloudKeyValueStore.h"
#include "adapters/backend_client/BackendSession.h"
#include "adapters/curl/CurlHttpClient.h"
#include "adapters/gameservices/UnavailableGameServicesSignIn.h"
#include "backend/BackendServer.h"
#include "config/CheckInternetConnectionService.h"
#include "config/CloudSaveManager.h"
#include "config/ConfigurationManager.h"
#include "config/GeoCountry.h"
#include "config/PlayerBotConfiguration.h"
#include "config/UserAutheticationService.h"
#include "platform/async/ThreadPool.h"
#include "platform/engine/Settings.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "tests/config/ComponentTestSupport.h"

namespace companion {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::SceneHarness;
using testing::TemporaryDirectory;

// Starts the backend in this process and connects the real client stack to it, so sign-in, lookup,
// configuration and cloud store all go over HTTP to one server. Tests call StartApp first, because
// the components do their work in the harness's frames.
class StartUpChain : public ::testing::Test {
protected:
    void SetUp() override {
        BackendOptions backendOptions;
        backendOptions.databasePath = directory.Path() / "backend.db";
        backendOptions.threadCount = 4;
        // A deployment that names its users' location.
        backendOptions.geo = {"Romania", "RO", "Europe/Bucharest"};
        // The server must run first: Start returns the port, and the base address built from it
        // goes into the client options and the components.
        const int port = backend.Start(backendOptions);
        const std::string base = "http://127.0.0.1:" + std::to_string(port);

        BackendClientOptions clientOptions;
        clientOptions.baseUrl = base;
        clientOptions.sessionTokenFile = directory.Path() / "session-token";
        // One session is shared by the sign-in platform and the store, so the store's requests can
        // use the sign-in made through the platform.
        session = BackendSession::Create(http, clientOptions);
        platform = std::make_unique<BackendAuthenticationPlatform>(session);
        store = std::make_unique<BackendCloudKeyValueStore>(session);
        harness = std::make_unique<SceneHarness>();

        auto& connectivityObject = harness->CreateObject("Connectivity");
        auto& panel = harness->CreateObject("NoInternetConnectionScreen");
        panel.SetActive(false);
        connectivity = &connectivityObject.AddComponent<CheckInternetConnectionService>(http);
        connectivity->NoInternetConnectionScreen = &panel;
        connectivity->ProbeAddress = base + "/oauth2/v3/certs";

        // This object stays active, so the service signs in by itself once frames run; no test
        // here raises the signed-in event.
        auth = &harness->CreateObject("Authentication")
                    .AddComponent<UserAutheticationService>(*platform, gameServices, settings);
        auth->CheckInternetConnectionService = connectivity;
        geo = &harness->CreateObject("GeoCountry").AddComponent<GeoCountry>(http, settings);
        geo->GeolocationEndpoint = base + "/json";
        ConfigurationManager::BackendServerUrl = base;
        manager = &harness->CreateObject("ConfigurationManager").AddComponent<ConfigurationManager>(http);
        manager->UserAutheticationService = auth;
        manager->GeoCountry = geo;
        cloud = &harness->CreateObject("CloudSaveManager").AddComponent<CloudSaveManager>(*store);
        cloud->UserAutheticationService = auth;
    }
    void TearDown() override {
        // The scene and the sessions go before the client and the backend they use.
        harness.reset();
        store.reset();
        platform.reset();
        session.reset();
        // Static, so it would otherwise carry this run's port into the next test.
        ConfigurationManager::BackendServerUrl.clear();
    }

    // Starts the app and waits, in frames, for the sign-in and the configuration.
    void StartApp() {
        // The lookup is not part of this condition, so a test that reads the country must wait for
        // it itself.
        ASSERT_TRUE(harness->RunUntilRealTime(
            [this] { return cloud->CloudSaveManagerReady() && manager->ApplicationServerConfigurationReady(); }));
    }
    // Runs frames until the task is ready instead of blocking, since the main thread has to keep
    // running frames for the work to finish. It checks with EXPECT because ASSERT needs a function
    // that returns void, and decltype(auto) lets it serve tasks with and without a value.
    template <class T>
    decltype(auto) Await(Task<T>& task) {
        EXPECT_TRUE(harness->RunUntilRealTime([&] { return task.IsReady(); }));
        return task.Get();
    }

    testing::MainThreadBinding mainThread;
    LogCapture log;
    TemporaryDirectory directory;
    Settings settings{directory.Path() / "settings"};
    // Declared before the pool and the HTTP client, so it is destroyed after them; TearDown has by
    // then released the sessions.
    BackendServer backend;
    ThreadPool pool{2};
    CurlHttpClient http{pool};
    UnavailableGameServicesSignIn gameServices;
    std::shared_ptr<BackendSession> session;
    std::unique_ptr<BackendAuthenticationPlatform> platform;
    std::unique_ptr<BackendCloudKeyValueStore> store;
    std::unique_ptr<SceneHarness> harness;
    CheckInternetConnectionService* connectivity = nullptr;
    UserAutheticationService* auth = nullptr;
    GeoCountry* geo = nullptr;
    ConfigurationManager* manager = nullptr;
    CloudSaveManager* cloud = nullptr;
};

// TEST_F takes the suite name from the fixture class, so these two give the tests separate suites
// with one shared setup.
class ConfigurationManagerEndToEndTest : public StartUpChain {};
class CloudSaveManagerEndToEndTest : public StartUpChain {};

TEST_F(ConfigurationManagerEndToEndTest, SignsInAndDownloadsTheConfiguration) {
    StartApp();
    ASSERT_TRUE(auth->AccessToken().has_value());
    auto configuration = manager->ApplicationServerConfiguration();
    ASSERT_NE(configuration, nullptr);
    EXPECT_FALSE(configuration->CognitiveConfiguration.CognitiveRegion.empty());
    EXPECT_GT(configuration->AplicationSettings.NumberOfSavedQuestions, 0);
    EXPECT_FALSE(configuration->ChatConfigurations.ChatConfiguration.AvailableCharacters.empty());

    ASSERT_TRUE(harness->RunUntilRealTime([this] { return !geo->UserCountry().empty(); }));
    EXPECT_EQ(geo->UserCountry(), "Romania");
    // The continent is the part of the timezone before the slash: Europe/Bucharest gives Europe.
    EXPECT_EQ(geo->Continent(), "Europe");
    for (const auto& line : log.Lines()) EXPECT_THAT(line.text, Not(HasSubstr(*auth->AccessToken())));
}

TEST_F(CloudSaveManagerEndToEndTest, SavesLoadsAndDeletesAValue) {
    StartApp();
    PlayerBotConfiguration profile;
    profile.BotName = "Ava";
    // The non-ASCII letter checks that the text comes back byte for byte after being sent and
    // stored.
    profile.Language = "Română";
    profile.ChoosenBotTraits_loc = std::vector<std::string>{"Amuzant", "Bun"};
    const std::string stored = Json::Write(profile);

    auto save = cloud->SaveUserData("_playerBotConfiguration", stored);
    Await(save);
    auto load = cloud->GetUserData("_playerBotConfiguration");
    EXPECT_EQ(Await(load), stored);

    // A save from another thread is sent by a later frame.
    std::thread([&] { cloud->SaveUserData("fromWorker", "sent by a frame").Forget(); }).join();
    std::string fromWorker;
    // Joining the thread shows that the call returned, not that the value is stored. A missing key
    // reads as an empty string, so the loop asks again, up to 100 times, and Await runs the frames
    // that send the save.
    for (int attempt = 0; attempt < 100 && fromWorker.empty(); ++attempt) {
        auto probe = cloud->GetUserData("fromWorker");
        fromWorker = Await(probe);
    }
    EXPECT_EQ(fromWorker, "sent by a frame");

    auto removal = cloud->DeleteUserData("_playerBotConfiguration");
    Await(removal);
    auto reload = cloud->GetUserData("_playerBotConfiguration");
    // Loading a deleted key succeeds with an empty string and leaves a log line; it is not an
    // error.
    EXPECT_EQ(Await(reload), "");
    EXPECT_THAT(log.AppLines(), ::testing::Contains("CloudSaveManager key:_playerBotConfiguration no loadedData"));
    EXPECT_THAT(log.ConsoleLines(LogLevel::Exception), ::testing::IsEmpty());
}

}  // namespace
}  // namespace companion
