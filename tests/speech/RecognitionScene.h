#pragma once
// A small scene for the speech-input tests, wired as the composition root wires it: the
// configuration holder fed by a fake backend, the connectivity monitor with a fake probe, the
// speak button's notification bubble, the microphone chooser, the voice spectrum display, the
// object "MyAudioSource" and the SpeechToText component under test, with a frame loop on a manual
// clock. The platform parts are given by the test: a recognizer factory, a microphone and the
// permission. The completions of OnSpeechToTextCompleted and OnVoiceConvertedToTextEvent are
// recorded (they arrive on any thread) and can be waited for with a bound.
// The scene itself is main thread only.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/CheckInternetConnectionService.h"
#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "conversation/SpeechButtonNotification.h"
#include "platform/async/MainThread.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/microphone/VoiceSpectrumDisplay.h"
#include "platform/engine/ui/Dropdown.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "speech/MicrofonesController.h"
#include "speech/SpeechToText.h"
#include "tests/doubles/FakeHttpClient.h"
#include "tests/support/SceneHarness.h"

namespace companion::test {

inline constexpr const char* ProbeAddress = "https://probe.invalid/";

// What OnSpeechToTextCompleted and OnVoiceConvertedToTextEvent delivered, from whichever thread.
class Completions {
public:
    void Add(const std::string& text) {
        {
            std::lock_guard lock(mutex_);
            texts_.push_back(text);
        }
        changed_.notify_all();
    }
    void AddDuration(float seconds) {
        std::lock_guard lock(mutex_);
        durations_.push_back(seconds);
    }
    std::vector<std::string> Texts() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    std::vector<float> Durations() const {
        std::lock_guard lock(mutex_);
        return durations_;
    }
    bool WaitFor(std::size_t count, std::chrono::milliseconds bound = std::chrono::milliseconds(10000)) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return texts_.size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> texts_;
    std::vector<float> durations_;
};

class RecognitionScene {
public:
    using MicrophoneMaker = std::function<std::unique_ptr<Microphone>(const Time& time)>;

    // The factory, microphone and permission must outlive the scene.
    RecognitionScene(SpeechRecognizerFactory& recognizers, Microphone& microphone, MicrophonePermission& permission,
                     double fixedStep = 0.02) {
        Build(recognizers, microphone, permission, fixedStep);
    }
    // A microphone that records in this scene's time (the WAV-file one), made and owned here.
    RecognitionScene(SpeechRecognizerFactory& recognizers, const MicrophoneMaker& makeMicrophone,
                     MicrophonePermission& permission, double fixedStep = 0.02) {
        ownedMicrophone_ = makeMicrophone(scene.GetTime());
        Build(recognizers, *ownedMicrophone_, permission, fixedStep);
    }

    ~RecognitionScene() { MainThread::Clear(); }

    void Frame(double seconds = 0.02) {
        clock.Advance(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9 + 0.5)));
        loop.Step();
    }
    // Steps frames of `step` seconds until `seconds` have passed.
    void Frames(double seconds, double step = 0.02) {
        const auto count = static_cast<int>(seconds / step + 0.5);
        for (int i = 0; i < count; ++i) Frame(step);
    }

    // The backend's configuration arrives (and with it OnApplicationServerConfigurationReady).
    void DeliverConfiguration(const std::string& region = "local", const std::string& key = "speech-key",
                              int maximumRecordedQuestionInSeconds = 60) {
        backend.EnqueueAnswer(200, R"({"CognitiveConfiguration":{"CognitiveRegion":")" + region +
                                       R"(","CognitiveApiKey":")" + key +
                                       R"("},"AplicationSettings":{"MaximumRecordedQuestionInSeconds":)" +
                                       std::to_string(maximumRecordedQuestionInSeconds) + "}}");
        configuration->DownloadApplicationConfiguration("access-token");
        Frame();
    }

    std::shared_ptr<PlayerBotConfiguration> SetProfile(const std::string& language,
                                                       const std::string& botName = "Ava") {
        auto profile = std::make_shared<PlayerBotConfiguration>();
        profile->BotName = botName;
        profile->Language = language;
        configuration->SetPlayerBotConfiguration(profile);
        return profile;
    }

    bool BubbleVisible() const { return notification->GetObject().ActiveSelf(); }

    std::atomic<bool> buttonPressed{false};
    Completions completions;
    FakeHttpClient backend;
    FakeHttpClient probe;

private:
    // Before the scene, so that it outlives the components that use it.
    std::unique_ptr<Microphone> ownedMicrophone_;

public:
    companion::test::SceneHarness harness;
    ManualClock& clock = harness.Clock();
    Scene& scene = harness.GetScene();
    FrameLoop& loop = harness.Loop();
    ConfigurationManager* configuration = nullptr;
    CheckInternetConnectionService* connectivity = nullptr;
    RichTextLabel* bubbleText = nullptr;
    SpeechButtonNotification* notification = nullptr;
    Dropdown* dropdown = nullptr;
    MicrofonesController* microfones = nullptr;
    VoiceSpectrumDisplay* spectrum = nullptr;
    AudioSource* micSource = nullptr;
    SpeechToText* speechToText = nullptr;

private:
    void Build(SpeechRecognizerFactory& recognizers, Microphone& microphone, MicrophonePermission& permission,
               double fixedStep) {
        MainThread::BindCurrentThread();
        ConfigurationManager::BackendServerUrl = "https://backend.invalid";
        scene.GetTime().SetFixedDeltaTime(fixedStep);
        configuration = &scene.CreateObject("Configuration").AddComponent<ConfigurationManager>(backend);
        connectivity = &scene.CreateObject("Connectivity").AddComponent<CheckInternetConnectionService>(probe);
        connectivity->ProbeAddress = ProbeAddress;

        SceneObject& speakButton = scene.CreateObject("SpeakButton");
        SceneObject& bubble = speakButton.CreateChild("Notification");
        bubbleText = &bubble.AddComponent<RichTextLabel>();
        bubbleText->fontSize = 46.0f;
        notification = &bubble.AddComponent<SpeechButtonNotification>();
        notification->ConfigurationManager = configuration;
        notification->notificationText = bubbleText;
        bubble.SetActive(false);

        SceneObject& microphones = scene.CreateObject("Microphones");
        dropdown = &microphones.AddComponent<Dropdown>();
        microfones = &microphones.AddComponent<MicrofonesController>(microphone);
        microfones->MicrofonesDropdown = dropdown;
        spectrum = &scene.CreateObject("UserVoiceSpectrum").AddComponent<VoiceSpectrumDisplay>();
        micSource = &scene.CreateObject("MyAudioSource").AddComponent<AudioSource>();

        speechToText =
            &scene.CreateObject("SpeechToText").AddComponent<SpeechToText>(recognizers, microphone, permission);
        speechToText->ConfigurationManager = configuration;
        speechToText->MicrofonesController = microfones;
        speechToText->CheckInternetConnectionService = connectivity;
        speechToText->SpeechButtonNotification = notification;
        speechToText->IsSpeechButtonPressed = [this] { return buttonPressed.load(); };
        speechToText->UserVoiceSpectrumMicrofone = spectrum;
        subscriptions.push_back(speechToText->OnSpeechToTextCompleted.Subscribe(
            [this](const std::string& text) { completions.Add(text); }));
        subscriptions.push_back(speechToText->OnVoiceConvertedToTextEvent.Subscribe(
            [this](float seconds) { completions.AddDuration(seconds); }));
        Frame();
    }
    std::vector<Subscription> subscriptions;  // last, so they end first
};

}  // namespace companion::test
