#pragma once
// The whole spoken turn with test doubles: the speak-button scene plus the real chat components
// (ChatGenerator, OpenAI, the sign-in service for the token, the connectivity monitor), the real
// SpeechToText over the recognizer double (events on its own thread), the microphone double and a
// granted permission, and the real TextToSpeech over the synthesizer double, playing on the voice
// source of one avatar. The conversation controller is wired to all of them as the composition
// root wires it. Chat answers come from a FakeHttpClient on its worker thread, syntheses complete
// at once with a 2-second clip on the thread that asks, so every turn crosses real threads.
// Main thread only, except where a helper says otherwise.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "avatar/CharacterProperties.h"
#include "config/CheckInternetConnectionService.h"
#include "config/ResponseApplicationState.h"
#include "config/UserAutheticationService.h"
#include "conversation/ChatGenerator.h"
#include "conversation/ChatResponse.h"
#include "conversation/OpenAI.h"
#include "platform/engine/Settings.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/json/Json.h"
#include "speech/SpeechToText.h"
#include "speech/TextToSpeech.h"
#include "tests/conversation/SpeakButtonScene.h"
#include "tests/doubles/FakeAuthenticationPlatform.h"
#include "tests/doubles/FakeGameServicesSignIn.h"
#include "tests/doubles/recognition/FakeMicrophone.h"
#include "tests/doubles/recognition/FakeMicrophonePermission.h"
#include "tests/doubles/recognition/FakeSpeechRecognizerFactory.h"
#include "tests/doubles/speech/FakeSpeechSynthesizerFactory.h"
#include "tests/support/MainThreadPump.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion::turn_test {

inline constexpr std::chrono::milliseconds kBound{10000};

inline ChatConfiguration TurnChatConfiguration() {
    ChatConfiguration c;
    c.BotDescription = "You are {BotName}, the friend of {PlayerName}.";
    c.BotDescryptionMessageRole = "system";
    c.FeelingSystem = "Pick a feeling.";
    c.FeelingQuestion = "Choose one of: {0} Question: ";
    c.AvailableCharacters = {"None"};
    return c;
}

inline ResponseApplicationState TurnConfiguration() {
    ResponseApplicationState state;
    state.ChatConfigurations.ChatConfiguration = TurnChatConfiguration();
    state.ChatConfigurations.ChatConfiguration_Ro = TurnChatConfiguration();
    state.ChatConfigurations.ChatConfiguration_Sp = TurnChatConfiguration();
    state.CognitiveConfiguration.CognitiveRegion = "fake";
    state.CognitiveConfiguration.CognitiveApiKey = "speech-key";
    state.AplicationSettings.MaximumRecordedQuestionInSeconds = 30;
    state.AplicationSettings.NumberOfSavedQuestions = 3;
    return state;
}

inline std::string ChatAnswer(const std::string& content, const std::string& feeling = "Happy") {
    ChatResponse response;
    response.content = content;
    response.feeling = feeling;
    return Json::Write(response);
}

// The doubles outlive the scene, whose components hold them: this base is built first and
// destroyed last.
struct TurnDoubles {
    struct MainThreadBinding {
        MainThreadBinding() { MainThread::BindCurrentThread(); }
    } binding;
    TemporaryDirectory directory;
    Settings settings{directory.Path()};
    FakeHttpClient chatHttp;
    FakeHttpClient probeHttp;
    FakeAuthenticationPlatform platform;
    FakeGameServicesSignIn gameServices;
    FakeSpeechRecognizerFactory recognizers;
    FakeMicrophone microphone;
    FakeMicrophonePermission permission;
    FakeSpeechSynthesizerFactory synthesizers;
};

class TurnScene : private TurnDoubles, public SpeakButtonScene {
public:
    using TurnDoubles::chatHttp;
    using TurnDoubles::microphone;
    using TurnDoubles::recognizers;
    using TurnDoubles::settings;
    using TurnDoubles::synthesizers;

    TurnScene() {
        platform.SetAccessToken("player-token");
        permission.SetGranted(true);
        chatHttp.SetDelivery(FakeHttpClient::Delivery::WorkerThread);
        probeHttp.SetResponder([](const HttpRequest&) { return FakeHttpClient::Outcome::Answer(200); });
        synthesizers.SetAutomaticResult(FakeSpeechSynthesizerFactory::CompletedWithSeconds(2.0));

        auto& authObject = scene.CreateObject("UserAutheticationService");
        authObject.SetActive(false);  // never signs in by itself; the token is the platform's
        auth = &authObject.AddComponent<UserAutheticationService>(platform, gameServices, settings);
        connectivity = &scene.CreateObject("CheckInternetConnectionService")
                            .AddComponent<CheckInternetConnectionService>(probeHttp);
        connectivity->ProbeAddress = "https://probe.invalid/";

        auto& chat = scene.CreateObject("Chat");
        generator = &chat.AddComponent<ChatGenerator>(settings);
        generator->Configuration = configuration;
        openAi = &chat.AddComponent<OpenAI>(chatHttp);
        openAi->ChatGenerator = generator;
        openAi->Configuration = configuration;
        openAi->UserAutheticationService = auth;
        openAi->CheckInternetConnectionService = connectivity;

        auto& avatar = scene.CreateObject("Characters").CreateChild("Ava");
        avatarProperties = &avatar.AddComponent<CharacterProperties>();
        avatarProperties->VoiceName = "en-US-AvaNeural";
        voice = &scene.CreateObject("Voice").AddComponent<AudioSource>();

        auto& speech = scene.CreateObject("Speech");
        speechToText = &speech.AddComponent<SpeechToText>(recognizers, microphone, permission);
        speechToText->ConfigurationManager = configuration;
        speechToText->CheckInternetConnectionService = connectivity;
        speechToText->SpeechButtonNotification = notification;
        speechToText->IsSpeechButtonPressed = [button = button] { return button->IsButtonPressed(); };
        textToSpeech = &speech.AddComponent<TextToSpeech>(synthesizers);
        textToSpeech->ConfigurationManager = configuration;
        textToSpeech->CheckInternetConnectionService = connectivity;
        textToSpeech->audioSource = voice;

        controller->SpeechButton = button;
        controller->SpeechToText = speechToText;
        controller->OpenAI = openAi;
        controller->TextToSpeech = textToSpeech;
        subscriptions.push_back(controller->StartedProcessingRecordedSpeach.Subscribe([this] { ++processingEvents; }));
        subscriptions.push_back(controller->OnDialogProcessed.Subscribe([this] {
            if (MainThread::IsCurrent()) dialogProcessedOnMainThread.store(true);
            dialogProcessedEvents.fetch_add(1);
        }));
        subscriptions.push_back(textToSpeech->OnPlayingSoundStopped.Subscribe([this] { ++soundStoppedEvents; }));
    }

    // Loads the scene with the configuration and, unless told otherwise, an English profile.
    void Ready(bool withProfile = true) {
        Frame();
        backend.EnqueueAnswer(200, Json::Write(TurnConfiguration()));
        configuration->DownloadApplicationConfiguration("player-token");
        Frame();
        ASSERT_TRUE(configuration->ApplicationServerConfigurationReady());
        if (!withProfile) return;
        auto profile = std::make_shared<PlayerBotConfiguration>();
        profile->BotName = "Max";
        profile->PlayerName = "Ana";
        profile->Language = "English";
        profile->UsedAvatartName = "Ava";
        profile->AvatarProperties = avatarProperties;
        configuration->SetPlayerBotConfiguration(profile);
    }

    // Drains the main-thread queue (without moving the clock) until the condition holds.
    static bool WaitFor(const std::function<bool()>& condition) { return MainThreadPump::RunUntil(condition, kBound); }

    // Presses the button and waits until the recognizer has started its session.
    void PressAndStartListening() {
        const auto recognizer = recognizers.Latest();
        ASSERT_TRUE(recognizer) << "the configuration creates the recognizer";
        const std::size_t startsBefore = recognizer->StartCount();
        PointerDown();
        ASSERT_TRUE(WaitFor([&] { return recognizer->StartCount() > startsBefore; })) << "recognition did not start";
        ASSERT_TRUE(recognizers.WaitIdle());
    }
    // The recognizer hears a sentence and its end; `releaseFirst` releases the button before the
    // final phrase, as a user who lets go while finishing the sentence does.
    void SaySentence(const std::string& sentence, bool releaseFirst = true) {
        const auto recognizer = recognizers.Latest();
        ASSERT_TRUE(recognizer);
        ASSERT_TRUE(recognizer->RaiseSessionStarted());
        ASSERT_TRUE(recognizer->RaiseSpeechStartDetected());
        ASSERT_TRUE(
            recognizer->RaiseRecognizing(sentence.substr(0, sentence.size() / 2), std::chrono::milliseconds(400)));
        if (releaseFirst) PointerUp();
        ASSERT_TRUE(recognizer->RaiseRecognized(sentence));
        ASSERT_TRUE(recognizer->RaiseSpeechEndDetected());
    }
    bool WaitForTurnsOver(int turns) {
        return WaitFor(
            [&] { return dialogProcessedEvents.load() >= turns && !controller->DialogProcessingInProgress(); });
    }

    UserAutheticationService* auth = nullptr;
    CheckInternetConnectionService* connectivity = nullptr;
    ChatGenerator* generator = nullptr;
    OpenAI* openAi = nullptr;
    CharacterProperties* avatarProperties = nullptr;
    AudioSource* voice = nullptr;
    SpeechToText* speechToText = nullptr;
    TextToSpeech* textToSpeech = nullptr;
    std::atomic<int> processingEvents{0};
    std::atomic<int> dialogProcessedEvents{0};
    std::atomic<bool> dialogProcessedOnMainThread{false};
    int soundStoppedEvents = 0;
    std::vector<Subscription> subscriptions;  // last, so they end first
};

}  // namespace companion::turn_test
