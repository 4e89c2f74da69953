// The wizard as the composition root builds it (BuildWizard), on the real start-up components and
// adapters against companion-backend in-process on loopback: sign-in, configuration download and the
// player's cloud store. The first run is driven by the ui-script the headless app runs
// (tests/data/wizard-first-run.ui), run by the app's own UiScriptRunner; then the app starts again
// on the same data folder, and the edit script turns the language back to English.

#include "app/WizardWiring.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/backend_client/BackendAuthenticationPlatform.h"
#include "adapters/backend_client/BackendCloudKeyValueStore.h"
#include "adapters/backend_client/BackendSession.h"
#include "adapters/curl/CurlHttpClient.h"
#include "adapters/gameservices/UnavailableGameServicesSignIn.h"
#include "avatar/CharacterProperties.h"
#include "backend/BackendServer.h"
#include "config/CloudSaveManager.h"
#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "config/UserAutheticationService.h"
#include "headless/UiScriptParser.h"
#include "headless/UiScriptRunner.h"
#include "platform/async/MainThread.h"
#include "platform/async/ThreadPool.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/ObjectPath.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/engine/ui/UiLayout.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/services/ApplicationService.h"
#include "tests/support/TemporaryDirectory.h"
#include "wizard/BotConfigurationMenuController.h"

namespace companion {
namespace {

using ::testing::ElementsAre;

// The real time a wait on the backend may take before it is given up.
constexpr std::chrono::seconds kBound{10};

// Stands in for the desktop or device: links are not opened, quitting and sky changes do nothing,
// and a screenshot is reported as not available.
class NoApplication final : public ApplicationService {
public:
    bool OpenUrl(const std::string&) override { return false; }
    void RequestQuit() override {}
    ScreenshotResult TakeScreenshot(const std::string&) override { return ScreenshotResult::NotAvailable; }
    void SetSky(const std::string&) override {}
};

// One start of the app's start-up chain and wizard on a data folder, against the backend.
class AppStart {
    // The services outlive the scene, whose components use them until they are destroyed.
    Settings settings_;
    UnavailableGameServicesSignIn gameServices_;
    NoApplication application_;
    // One session shared by sign-in and cloud store, so both talk to the backend as the same
    // player.
    std::shared_ptr<BackendSession> session_;
    std::unique_ptr<BackendAuthenticationPlatform> platform_;
    std::unique_ptr<BackendCloudKeyValueStore> store_;

public:
    AppStart(HttpClient& http, const std::string& backendUrl, const std::filesystem::path& dataFolder)
        : settings_(dataFolder / "settings") {
        // MainThread is shared by the whole process, so whatever an earlier start left there is
        // cleared before this one begins.
        MainThread::Clear();
        BackendClientOptions options;
        options.baseUrl = backendUrl;
        // Kept in the data folder, so the next start on that folder finds the token and can reach
        // the same player's profile.
        options.sessionTokenFile = dataFolder / "session-token";
        session_ = BackendSession::Create(http, options);
        platform_ = std::make_unique<BackendAuthenticationPlatform>(session_);
        store_ = std::make_unique<BackendCloudKeyValueStore>(session_);
        // A static member, so it holds for every start in the process. The destructor empties it
        // again, which is why two starts must not overlap.
        ConfigurationManager::BackendServerUrl = backendUrl;

        auth = &scene.CreateObject("UserAutheticationService")
                    .AddComponent<UserAutheticationService>(*platform_, gameServices_, settings_);
        configuration = &scene.CreateObject("ConfigurationManager").AddComponent<ConfigurationManager>(http);
        configuration->UserAutheticationService = auth;
        cloud = &scene.CreateObject("CloudSaveManager").AddComponent<CloudSaveManager>(*store_);
        cloud->UserAutheticationService = auth;
        wizard = BuildWizard(scene, WizardReferences{*configuration, *cloud, application_, backendUrl + "/privacy",
                                                     backendUrl + "/terms"});
        // Subscribed before the first frame, which the caller runs, so events raised during
        // start-up are recorded too, in order.
        subscriptions_.push_back(wizard.controller->OnMenuOpen.Subscribe([this] { events.push_back("OnMenuOpen"); }));
        subscriptions_.push_back(
            wizard.controller->OnMenuClosed.Subscribe([this] { events.push_back("OnMenuClosed"); }));
        subscriptions_.push_back(wizard.controller->OnMenuClosedAfterAppStart.Subscribe(
            [this] { events.push_back("OnMenuClosedAfterAppStart"); }));
        subscriptions_.push_back(wizard.controller->OnMenuOpenAtStartNotNeeded.Subscribe(
            [this] { events.push_back("OnMenuOpenAtStartNotNeeded"); }));
    }
    // The handlers write into events through this object, so they are removed before anything else
    // is taken down.
    ~AppStart() {
        subscriptions_.clear();
        MainThread::Clear();
        ConfigurationManager::BackendServerUrl.clear();
    }

    // Moves game time on by 20 ms, so 50 frames make a second however fast they really run.
    void Frame() {
        clock_.Advance(std::chrono::milliseconds(20));
        loop_.Step();
    }
    // Frames until the condition holds or the real-time bound passes.
    bool FramesUntil(const std::function<bool()>& condition, std::chrono::steady_clock::duration bound = kBound) {
        // Measured on the real clock, because game time moves only when a frame is made. The
        // condition is tested before the deadline, so one that already holds succeeds without a
        // frame.
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frame();
        }
        return true;
    }
    bool StartUpDone() {
        // The lookup has to find the screen even when it is hidden, since its result is used
        // without a null check.
        return FramesUntil([this] { return !FindObjectByPath(scene, "LoadingScreen")->ActiveSelf(); });
    }

    // Runs a ui-script with the app's own runner; a failed expect fails the test with its line.
    // A frame is 20 ms of game time; while the wizard waits on the backend (start-up, a cloud
    // operation), the frames advance 1 ms, so a waiting expect's game time is not spent before a
    // loopback answer has had real time to arrive.
    void RunScript(const std::string& file) {
        std::ifstream input(std::string(COMPANION_TEST_DATA) + "/" + file);
        // A failed ASSERT leaves only this function, so the callers check HasFatalFailure
        // afterwards.
        ASSERT_TRUE(input) << file;
        std::ostringstream script;
        script << input.rdbuf();
        // Asked again before each extra frame, as the answer changes as soon as the backend has
        // replied.
        const auto waitingOnBackend = [this] {
            return FindObjectByPath(scene, "LoadingScreen")->ActiveSelf() ||
                   wizard.controller->IsCloudOperationInProgress();
        };
        std::vector<nlohmann::json> lines;
        UiScriptRunner runner(
            scene,
            [&] {
                // One normal frame, then short ones while the backend is busy. An answer that
                // takes 300 extra frames costs 0.3 s of game time, where full frames would cost 6
                // s.
                Frame();
                // The bound applies to each frame the runner asks for, not to the whole script.
                const auto deadline = std::chrono::steady_clock::now() + kBound;
                while (waitingOnBackend() && std::chrono::steady_clock::now() < deadline) {
                    clock_.Advance(std::chrono::milliseconds(1));
                    loop_.Step();
                }
            },
            &application_, [&](const std::string& line) { lines.push_back(nlohmann::json::parse(line)); });
        const auto result = runner.Run(UiScriptParser::Parse(script.str()));
        // Checked after the run, so every failed expect is reported and not just the first.
        for (const auto& line : lines) EXPECT_TRUE(line["pass"].get<bool>()) << file << ": " << line.dump();
        EXPECT_EQ(result.failed, 0);
        // A script without a single expect would otherwise pass without having tested anything.
        EXPECT_GT(result.expects, 0);
    }

    ManualClock clock_;
    Scene scene;
    // Refers to the scene and the clock, so it is declared after both.
    FrameLoop loop_{scene, clock_};
    UserAutheticationService* auth = nullptr;
    ConfigurationManager* configuration = nullptr;
    CloudSaveManager* cloud = nullptr;
    WizardObjects wizard;
    std::vector<std::string> events;

private:
    std::vector<Subscription> subscriptions_;
};

class WizardWiringTest : public ::testing::Test {
protected:
    // Starts the backend for each test with a database in the temporary folder, so no profile
    // carries over from another test. Start returns the port in use, from which the address is
    // built.
    void SetUp() override {
        MainThread::BindCurrentThread();
        BackendOptions options;
        options.databasePath = directory.Path() / "backend.db";
        options.threadCount = 4;
        backendUrl = "http://127.0.0.1:" + std::to_string(backend.Start(options));
    }
    // Each call uses the same data folder and backend, so a second call in a test is a restart of
    // the app by the same player. One frame is run before the app is handed over.
    std::unique_ptr<AppStart> Start() {
        auto app = std::make_unique<AppStart>(http, backendUrl, directory.Path() / "data");
        app->Frame();
        return app;
    }
    // Reads the profile back through the app's own cloud manager. Frames have to run while
    // waiting, or the read might not complete.
    std::string StoredProfile(AppStart& app) {
        auto read = app.cloud->GetUserData(BotConfigurationMenuController::BotConfigurationKey);
        EXPECT_TRUE(app.FramesUntil([&] { return read.IsReady(); }));
        return read.Get();
    }

    LogCapture log;
    TemporaryDirectory directory;
    BackendServer backend;
    // Declared before the HTTP client that uses it, and so destroyed after it.
    ThreadPool pool{2};
    CurlHttpClient http{pool};
    std::string backendUrl;
};

TEST_F(WizardWiringTest, AFirstRunInSpanishIsStoredAndTheNextStartNeedsNoWizard) {
    auto first = Start();
    first->RunScript("wizard-first-run.ui");
    if (HasFatalFailure()) return;
    EXPECT_THAT(first->events, ElementsAre("OnMenuOpen", "OnMenuClosed", "OnMenuClosedAfterAppStart"));
    const std::string stored = StoredProfile(*first);
    const auto profile = Json::Read<PlayerBotConfiguration>(stored);
    // Writing the parsed profile gives back the stored text exactly, so no member was lost in
    // reading. The comparison after the restart relies on this.
    EXPECT_EQ(Json::Write(profile), stored);
    EXPECT_EQ(profile.Language, "Español");
    EXPECT_EQ(profile.PlayerName, "Ana");
    EXPECT_EQ(profile.BotName, "Max");
    EXPECT_EQ(profile.PlayerPronoun_loc, "ella");
    EXPECT_EQ(profile.BotPronoun_loc, "él");
    EXPECT_EQ(profile.UsedAvatartName, "Andrew");
    EXPECT_EQ(profile.ChoosenBotTraits_loc,
              (std::vector<std::string>{"Divertido", "Amable", "Curioso", "Tranquilo", "Optimista"}));
    // The plain field keeps the English word and the _loc field the word of the chosen language:
    // "friend" and "amigo".
    EXPECT_EQ(profile.RelationDesc, "friend");
    EXPECT_EQ(profile.RelationDesc_loc, "amigo");
    const auto configuration = first->configuration->ApplicationServerConfiguration();
    ASSERT_NE(configuration, nullptr);
    // Compared with the downloaded configuration instead of a fixed text, so the check follows the
    // backend's data.
    EXPECT_EQ(profile.QuotedCharacter, configuration->ChatConfigurations.ChatConfiguration.AvailableCharacters.front());
    // The first start must be gone before the second is made: its destructor empties the static
    // server address, which would otherwise wipe the one the second had just set.
    first.reset();

    auto second = Start();
    ASSERT_TRUE(second->StartUpDone());
    // The menu opens, finds the stored profile and closes. OnMenuClosedAfterAppStart is missing,
    // as it belongs to a run in which the wizard was completed.
    EXPECT_THAT(second->events, ElementsAre("OnMenuOpen", "OnMenuOpenAtStartNotNeeded", "OnMenuClosed"));
    EXPECT_FALSE(second->wizard.controller->IsMenuVisible());
    const auto loaded = second->configuration->PlayerBotConfiguration();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Json::Write(*loaded), stored);
    // The loaded profile must also be linked to its avatar: "Andrew" leads to that avatar's voice.
    ASSERT_NE(loaded->AvatarProperties, nullptr);
    EXPECT_EQ(loaded->AvatarProperties->VoiceName, "en-US-AndrewNeural");

    second->RunScript("wizard-edit-language.ui");
    if (HasFatalFailure()) return;
    // Read from the store again, while the last check looks at the copy in memory; the edit has to
    // reach both.
    const auto edited = Json::Read<PlayerBotConfiguration>(StoredProfile(*second));
    EXPECT_EQ(edited.Language, "English");
    EXPECT_EQ(edited.PlayerName, "Ana");
    EXPECT_EQ(edited.BotName, "Max");
    EXPECT_EQ(second->configuration->PlayerBotConfiguration()->Language, "English");
}

TEST_F(WizardWiringTest, EveryWidgetHasALayoutInsideTheScreen) {
    auto app = Start();
    ASSERT_TRUE(app->StartUpDone());
    // Set before the layout is applied; the limits below are these same numbers.
    app->scene.GetScreen().SetSize(1080, 1920);
    UiLayout::Apply(app->scene);
    int checked = 0;
    for (SceneObject* root : app->scene.RootObjects()) {
        // Other roots, such as the managers made in AppStart, are services and not part of the
        // wizard's screens.
        if (root->Name() != "BotConfigurationMenu" && root->Name() != "MainScreen" && root->Name() != "LoadingScreen") {
            continue;
        }
        // Walks the tree with a stack of its own. Children are pushed before the object is judged,
        // so skipping a plain container does not skip the widgets inside it.
        std::vector<SceneObject*> pending{root};
        while (!pending.empty()) {
            SceneObject* object = pending.back();
            pending.pop_back();
            for (SceneObject* child : object->Children()) pending.push_back(child);
            const bool widget = object->GetComponent<Button>() != nullptr ||
                                object->GetComponent<RichTextLabel>() != nullptr ||
                                object->GetComponent<InputField>() != nullptr;
            if (!widget) continue;
            const auto* rect = object->GetComponent<RectTransform>();
            ASSERT_NE(rect, nullptr) << ObjectPathOf(*object);
            EXPECT_GT(rect->rect.width, 0.0f) << ObjectPathOf(*object);
            EXPECT_GE(rect->rect.x, 0.0f) << ObjectPathOf(*object);
            // The right edge may touch the border: x 80 with width 1000 ends at 1080 and passes.
            EXPECT_LE(rect->rect.x + rect->rect.width, 1080.0f) << ObjectPathOf(*object);
            EXPECT_GE(rect->rect.y, 0.0f) << ObjectPathOf(*object);
            EXPECT_LE(rect->rect.y + rect->rect.height, 1920.0f) << ObjectPathOf(*object);
            ++checked;
        }
    }
    // Guards against a walk that finds few or no widgets, in which case the checks above would
    // pass without meaning anything.
    EXPECT_GT(checked, 30);
}

}  // namespace
}  // namespace companion
