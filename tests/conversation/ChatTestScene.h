#pragma once
// The scene the chat component tests run in: the configuration manager (its downloads answered by
// a fake backend), a sign-in service that never signs in by itself (its object stays inactive; the
// test sets the token), the connectivity monitor (its probes answered by a fake), the delete-data
// button, ChatGenerator and OpenAI, over a settings store in a temporary directory. A manual clock
// drives the frames; the first Frame() loads the scene, so prefill the store before it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "config/CheckInternetConnectionService.h"
#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "config/ResponseApplicationState.h"
#include "config/UserAutheticationService.h"
#include "conversation/ChatGenerator.h"
#include "conversation/OpenAI.h"
#include "platform/async/MainThread.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Settings.h"
#include "platform/engine/ui/Button.h"
#include "platform/json/Json.h"
#include "tests/doubles/FakeAuthenticationPlatform.h"
#include "tests/doubles/FakeGameServicesSignIn.h"
#include "tests/doubles/FakeHttpClient.h"
#include "tests/support/SceneHarness.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion::testing {

inline constexpr const char* kBackend = "https://backend.test";
inline constexpr const char* kProbe = "https://probe.test/oauth2/v3/certs";
inline constexpr std::chrono::milliseconds kBound{10000};
// 5 March 2024, 09:07 local time: single-digit day and month, a leading zero in the hour.
inline const DateTime kNow{2024, 3, 5, 9, 7, 30};
inline constexpr const char* kNowText = "5/3/2024 09:07";

inline ChatConfiguration TestChatConfiguration(const std::string& tag) {
    ChatConfiguration c;
    c.BotDescription = tag + " You are {BotName}, the friend of {PlayerName}.{QuotesDescriotion}";
    c.BotDescryptionMessageRole = "system";
    c.UserQuestionSufix = "Answer like {QuotedCharacter}.";
    c.QuotesDescriotion = " Speak like {QuotedCharacter} to {PlayerName}.";
    c.FeelingSystem = tag + " Pick a feeling.";
    c.FeelingQuestion = "Choose one of: {0} Question: ";
    c.AvailableCharacters = {"None", "Yoda"};
    return c;
}

inline ResponseApplicationState TestConfiguration(int numberOfSavedQuestions = 3) {
    ResponseApplicationState state;
    state.ChatConfigurations.ChatConfiguration = TestChatConfiguration("[en]");
    state.ChatConfigurations.ChatConfiguration_Ro = TestChatConfiguration("[ro]");
    state.ChatConfigurations.ChatConfiguration_Sp = TestChatConfiguration("[es]");
    state.AplicationSettings.MaximumRecordedQuestionInSeconds = 20;
    state.AplicationSettings.NumberOfSavedQuestions = numberOfSavedQuestions;
    return state;
}

inline PlayerBotConfiguration TestProfile(std::string language = "English") {
    PlayerBotConfiguration profile;
    profile.BotName = "Max";
    profile.PlayerName = "Ana";
    profile.Language = std::move(language);
    return profile;
}

struct MainThreadBinding {
    MainThreadBinding() {
        MainThread::BindCurrentThread();
        MainThread::Clear();
    }
    ~MainThreadBinding() { MainThread::Clear(); }
};

class ChatTestScene {
public:
    ChatTestScene() : settings(directory.Path()) {
        ConfigurationManager::BackendServerUrl = kBackend;
        platform.SetAccessToken("player-token");
        probeHttp.SetResponder([](const HttpRequest&) { return FakeHttpClient::Outcome::Answer(200); });

        auto& authObject = scene.CreateObject("Authentication");
        authObject.SetActive(false);
        auth = &authObject.AddComponent<UserAutheticationService>(platform, gameServices, settings);
        connectivity = &scene.CreateObject("Connectivity").AddComponent<CheckInternetConnectionService>(probeHttp);
        connectivity->ProbeAddress = kProbe;
        manager = &scene.CreateObject("ConfigurationManager").AddComponent<ConfigurationManager>(configHttp);
        manager->UserAutheticationService = auth;
        deleteButton = &scene.CreateObject("DeletePlayerData").AddComponent<Button>();

        auto& chatObject = scene.CreateObject("Chat");
        generator = &chatObject.AddComponent<ChatGenerator>(settings);
        generator->Configuration = manager;
        generator->DeletePlayerData = deleteButton;
        generator->LocalNow = [] { return kNow; };
        openAi = &chatObject.AddComponent<OpenAI>(chatHttp);
        openAi->ChatGenerator = generator;
        openAi->Configuration = manager;
        openAi->UserAutheticationService = auth;
        openAi->CheckInternetConnectionService = connectivity;
    }
    ~ChatTestScene() { ConfigurationManager::BackendServerUrl.clear(); }

    // Advances the manual clock by seconds of real time, then runs one frame.
    void Frame(double seconds = 0.02) {
        clock.Advance(std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9)));
        loop.Step();
    }
    double RealTime() { return scene.GetTime().RealtimeSinceStartup(); }

    // Delivers a configuration through the manager's own download, as the backend would.
    void SetConfiguration(const ResponseApplicationState& state) {
        configHttp.EnqueueAnswer(200, Json::Write(state));
        bool ready = false;
        Subscription readySubscription =
            manager->OnApplicationServerConfigurationReady.Subscribe([&] { ready = true; });
        manager->DownloadApplicationConfiguration("player-token");
        for (int i = 0; i < 20 && !ready; ++i) {
            Frame();
        }
        readySubscription.Reset();
        ASSERT_TRUE(ready) << "the configuration never arrived";
    }
    void SetProfile(PlayerBotConfiguration profile) {
        manager->SetPlayerBotConfiguration(std::make_shared<PlayerBotConfiguration>(std::move(profile)));
    }
    // Loads the scene and makes both the configuration and the profile ready.
    void Ready(const ResponseApplicationState& state = TestConfiguration(),
               PlayerBotConfiguration profile = TestProfile()) {
        Frame();
        SetConfiguration(state);
        SetProfile(std::move(profile));
    }

    // One answered turn through the generator alone.
    void Turn(const std::string& question, const std::string& answer) {
        (void)generator->GenerateNewChatQuestion(question);
        generator->OnOpenAiResponse(answer);
    }

    std::optional<ChatData> Stored() {
        const std::string text = settings.GetString(ChatGenerator::PreviousChatsKey);
        if (text.empty()) {
            return std::nullopt;
        }
        return Json::Read<ChatData>(text);
    }

    MainThreadBinding binding;
    TemporaryDirectory directory;
    Settings settings;
    FakeHttpClient configHttp;
    FakeHttpClient chatHttp;
    FakeHttpClient probeHttp;
    FakeAuthenticationPlatform platform;
    FakeGameServicesSignIn gameServices;
    companion::test::SceneHarness harness;
    ManualClock& clock = harness.Clock();
    Scene& scene = harness.GetScene();
    FrameLoop& loop = harness.Loop();

    UserAutheticationService* auth = nullptr;
    CheckInternetConnectionService* connectivity = nullptr;
    ConfigurationManager* manager = nullptr;
    Button* deleteButton = nullptr;
    ChatGenerator* generator = nullptr;
    OpenAI* openAi = nullptr;
};

}  // namespace companion::testing
