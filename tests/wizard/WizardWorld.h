#pragma once
// WizardWorld: the setup wizard as the app builds it (BuildWizard), in a scene driven frame by
// frame by a manual clock, over the real ConfigurationManager and CloudSaveManager. The backend's
// configuration comes from a scripted HTTP double and the player's cloud store is an in-memory
// double, so a test can look at the stored profile, hold cloud calls in flight, and start the app
// again over the same store. Sign-in is the test's: SignIn() raises the signed-in event that makes
// both the configuration and the cloud store ready.
//
// Helpers find widgets by object path under the scene, as a ui-script does.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/WizardWiring.h"
#include "config/CloudSaveManager.h"
#include "config/ConfigurationManager.h"
#include "config/UserAutheticationService.h"
#include "platform/async/MainThread.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/ObjectPath.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/services/ApplicationService.h"
#include "tests/doubles/FakeAuthenticationPlatform.h"
#include "tests/doubles/FakeCloudKeyValueStore.h"
#include "tests/doubles/FakeGameServicesSignIn.h"
#include "tests/doubles/FakeHttpClient.h"
#include "tests/support/RecordingApplicationService.h"
#include "tests/support/TemporaryDirectory.h"
#include "wizard/BotConfigurationMenuController.h"

namespace companion::test {

inline constexpr const char* kWizardBackend = "https://backend.test";

// The configuration the fake backend answers: three celebrities per language, "No Custumization"
// first, as the embedded backend lists them.
inline std::string WizardConfigurationJson() {
    return R"({"CognitiveConfiguration":{"CognitiveRegion":"local","CognitiveApiKey":"k"},)"
           R"("ChatConfigurations":{)"
           R"("ChatConfiguration":{"AvailableCharacters":["No Custumization","Albert Einstein","Marie Curie"]},)"
           R"("ChatConfiguration_Ro":{"AvailableCharacters":["Niciunul","Albert Einstein Ro","Marie Curie Ro"]},)"
           R"("ChatConfiguration_Sp":{"AvailableCharacters":["Ninguno","Albert Einstein Es","Marie Curie Es"]}},)"
           R"("AplicationSettings":{"MaximumRecordedQuestionInSeconds":20,"NumberOfSavedQuestions":5}})";
}

// Records the addresses it is asked to open.
// One run of the app's wizard. The cloud store is handed in so that a second run can start over the
// first one's data.
class WizardWorld {
public:
    static constexpr const char* kPrivacyUrl = "https://maker.test/#/privacy";
    static constexpr const char* kTermsUrl = "https://maker.test/#/terms-of-use";

    explicit WizardWorld(FakeCloudKeyValueStore& cloudStore) : cloudStore_(cloudStore) {
        MainThread::Clear();
        ConfigurationManager::BackendServerUrl = kWizardBackend;
        http.SetResponder([](const HttpRequest& request) {
            if (request.url == std::string(kWizardBackend) + "/ApplicationState") {
                return FakeHttpClient::Outcome::Answer(200, WizardConfigurationJson());
            }
            return FakeHttpClient::Outcome::Answer(404);
        });
        SceneObject& authObject = scene.CreateObject("UserAutheticationService");
        authObject.SetActive(false);
        auth = &authObject.AddComponent<UserAutheticationService>(platform, gameServices, settings);
        configuration = &scene.CreateObject("ConfigurationManager").AddComponent<ConfigurationManager>(http);
        configuration->UserAutheticationService = auth;
        cloud = &scene.CreateObject("CloudSaveManager").AddComponent<CloudSaveManager>(cloudStore_);
        cloud->UserAutheticationService = auth;
        wizard = BuildWizard(scene, WizardReferences{*configuration, *cloud, application, kPrivacyUrl, kTermsUrl});
        controller = wizard.controller;
        subscriptions.push_back(controller->OnMenuOpen.Subscribe([this] { events.push_back("OnMenuOpen"); }));
        subscriptions.push_back(controller->OnMenuClosed.Subscribe([this] { events.push_back("OnMenuClosed"); }));
        subscriptions.push_back(
            controller->OnMenuClosedAfterAppStart.Subscribe([this] { events.push_back("OnMenuClosedAfterAppStart"); }));
        subscriptions.push_back(controller->OnMenuOpenAtStartNotNeeded.Subscribe(
            [this] { events.push_back("OnMenuOpenAtStartNotNeeded"); }));
    }
    ~WizardWorld() {
        MainThread::Clear();
        ConfigurationManager::BackendServerUrl.clear();
    }

    // Loads the scene, signs in and runs frames until the wizard has decided between its first page
    // and a saved profile.
    void Start() {
        Frame();
        SignIn();
        ASSERT_TRUE(RunUntil([this] { return !Object("LoadingScreen").ActiveSelf(); })) << "the wizard kept loading";
        Frame();
    }
    void SignIn() {
        platform.SetAccessToken("token");
        auth->OnAuthenticationSuccededEvent.Raise();
    }

    void Frame(double seconds = 0.02) {
        clock.Advance(std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9)));
        loop.Step();
    }
    bool RunUntil(const std::function<bool()>& condition, int frames = 300) {
        for (int i = 0; i < frames; ++i) {
            if (condition()) return true;
            Frame();
        }
        return condition();
    }
    void RunFor(double seconds, double step = 0.02) {
        const int frames = static_cast<int>(seconds / step + 0.5);
        for (int i = 0; i < frames; ++i) Frame(step);
    }

    SceneObject& Object(const std::string& path) {
        SceneObject* found = FindObjectByPath(scene, path);
        if (found == nullptr) throw std::runtime_error("no object at " + path);
        return *found;
    }
    template <class T>
    T& Get(const std::string& path) {
        T* component = Object(path).GetComponent<T>();
        if (component == nullptr) throw std::runtime_error("no such component at " + path);
        return *component;
    }
    // A click as the user makes it, then a few frames for what it started.
    bool Click(const std::string& path, int frames = 3) {
        const bool reached = Get<Button>(path).Click();
        for (int i = 0; i < frames; ++i) Frame();
        return reached;
    }
    void Type(const std::string& path, const std::string& text) {
        auto& input = Get<InputField>(path);
        input.SetKeyboardStatus(KeyboardStatus::Visible);
        input.SetTextFromUser(text);
        input.SetKeyboardStatus(KeyboardStatus::Done);
        Frame();
    }
    std::string Text(const std::string& path) { return Get<RichTextLabel>(path).text; }
    bool Shown(const std::string& path) { return Object(path).ActiveInHierarchy(); }

    std::string Counter() { return Text("BotConfigurationMenu/TopBar/Counter"); }
    std::string NextLabel() { return Text("BotConfigurationMenu/NextButton/Label"); }
    // The names of the pages shown now.
    std::vector<std::string> ShownPages() {
        std::vector<std::string> shown;
        for (SceneObject* page : controller->SetupScreens) {
            if (page->ActiveInHierarchy()) shown.push_back(page->Name());
        }
        return shown;
    }
    std::string Stored() {
        const auto data = cloudStore_.Data();
        const auto found = data.find(BotConfigurationMenuController::BotConfigurationKey);
        return found == data.end() ? std::string() : found->second;
    }

    // The first-run pages filled in: English, the names, pronouns, the second avatar and five
    // traits. Ends on the relation page (8/9) with nothing chosen there.
    void FillUpToRelationPage(const std::string& playerName = "Ana") {
        ClickNext();
        Type("BotConfigurationMenu/PlayerNamePage/Input", playerName);
        ClickNext();
        Click("BotConfigurationMenu/PlayerPronounsPage/Options/she");
        ClickNext();
        Type("BotConfigurationMenu/BotNamePage/Input", "Max");
        ClickNext();
        Click("BotConfigurationMenu/BotPronounsPage/Options/he");
        ClickNext();
        Click("BotConfigurationMenu/BotAvatarPage/NextAvatarButton");
        ClickNext();
        for (const char* trait : {"Funny", "Kind", "Curious", "Calm", "Optimistic"}) {
            Click(std::string("BotConfigurationMenu/BotTraitsPage/Options/") + trait);
        }
        ClickNext();
    }
    // The same, then "friend" as relation. Ends on the last page with its default celebrity.
    void FillUpToLastPage(const std::string& playerName = "Ana") {
        FillUpToRelationPage(playerName);
        Click("BotConfigurationMenu/RelationPage/Options/friend");
        ClickNext();
    }
    bool ClickNext() { return Click("BotConfigurationMenu/NextButton"); }
    bool ClickPrev() { return Click("BotConfigurationMenu/TopBar/PrevButton"); }

    // The test's thread is the main thread before anything that checks it is made.
    struct MainThreadBinding {
        MainThreadBinding() { MainThread::BindCurrentThread(); }
    } mainThreadBinding;
    TemporaryDirectory directory;
    Settings settings{directory.Path()};
    FakeHttpClient http;
    FakeAuthenticationPlatform platform;
    FakeGameServicesSignIn gameServices;
    RecordingApplicationService application;
    ManualClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
    UserAutheticationService* auth = nullptr;
    ConfigurationManager* configuration = nullptr;
    CloudSaveManager* cloud = nullptr;
    WizardObjects wizard;
    BotConfigurationMenuController* controller = nullptr;
    std::vector<std::string> events;
    std::vector<Subscription> subscriptions;

private:
    FakeCloudKeyValueStore& cloudStore_;
};

}  // namespace companion::test
