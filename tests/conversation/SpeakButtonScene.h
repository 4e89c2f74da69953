#pragma once
// The speak-button part of the scene as the composition root lays it out: the speak button on an
// object of its own (with the image that shows its colour), the two labels, the notification
// bubble (inactive until it shows), the profile's holder, and the SpeechButton component wired to a
// conversation controller. The controller itself is left unwired (the button tests raise its events
// themselves); the controller tests wire it to the button and the speech components before the
// first frame. A manual clock drives the frames.
// Main thread only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "conversation/ConversationController.h"
#include "conversation/SpeechButton.h"
#include "conversation/SpeechButtonNotification.h"
#include "platform/async/MainThread.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/PointerEventRelay.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "tests/doubles/FakeHttpClient.h"
#include "tests/support/SceneHarness.h"

namespace companion::turn_test {

inline constexpr Color kDefault{0.1f, 0.2f, 0.3f, 1.0f};
inline constexpr Color kRecording{0.9f, 0.1f, 0.1f, 1.0f};
inline constexpr Color kProcessing{0.1f, 0.9f, 0.1f, 1.0f};

class SpeakButtonScene {
public:
    SpeakButtonScene() {
        MainThread::BindCurrentThread();
        MainThread::Clear();
        ConfigurationManager::BackendServerUrl = "https://backend.invalid";
        configuration = &scene.CreateObject("ConfigurationManager").AddComponent<ConfigurationManager>(backend);

        SceneObject& canvas = scene.CreateObject("Canvas");
        speakButtonObject = &canvas.CreateChild("SpeakButton");
        speakButton = &speakButtonObject->AddComponent<Button>();
        buttonImage = &speakButtonObject->AddComponent<Image>();
        recordingLabel = &canvas.CreateChild("RecordingLabel").AddComponent<RichTextLabel>();
        processingLabel = &canvas.CreateChild("ProcessingLabel").AddComponent<RichTextLabel>();
        recordingLabel->GetObject().SetActive(false);
        processingLabel->GetObject().SetActive(false);
        SceneObject& bubble = canvas.CreateChild("SpeechButtonNotification");
        bubbleText = &bubble.AddComponent<RichTextLabel>();
        notification = &bubble.AddComponent<SpeechButtonNotification>();
        notification->ConfigurationManager = configuration;
        notification->notificationText = bubbleText;
        bubble.SetActive(false);

        SceneObject& conversation = scene.CreateObject("Conversation");
        controller = &conversation.AddComponent<ConversationController>();
        button = &conversation.AddComponent<SpeechButton>();
        button->SpeakButton = speakButton;
        button->BtnColorTargets = {buttonImage};
        button->SpeechButtonNotification = notification;
        button->ConversationController = controller;
        button->ConfigurationManager = configuration;
        button->RecordingLabel = recordingLabel;
        button->ProcessingLabel = processingLabel;
        button->DefaultColor = kDefault;
        button->RecordingColor = kRecording;
        button->ProcessingColor = kProcessing;

        subscriptions.push_back(button->OnPointerDownEvent.Subscribe([this] { ++pressEvents; }));
        subscriptions.push_back(button->OnPointerUpEvent.Subscribe([this] { ++releaseEvents; }));
    }
    ~SpeakButtonScene() {
        MainThread::Clear();
        ConfigurationManager::BackendServerUrl.clear();
    }

    // Advances the manual clock, then runs one frame.
    void Frame(double seconds = 0.02) {
        clock.Advance(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
        loop.Step();
    }
    // Frames of `step` seconds until `seconds` have passed.
    void Run(double seconds, double step = 0.02) {
        for (double passed = 0.0; passed + 1e-9 < seconds; passed += step) Frame(step);
    }

    void SetLanguage(const std::string& language) {
        auto profile = std::make_shared<PlayerBotConfiguration>();
        profile->Language = language;
        configuration->SetPlayerBotConfiguration(profile);
    }

    // What the front-end does when the pointer goes down on the button and comes up again.
    void PointerDown() { Relay().Raise(PointerEventType::PointerDown); }
    void PointerUp() { Relay().Raise(PointerEventType::PointerUp); }
    PointerEventRelay& Relay() { return *speakButtonObject->GetComponent<PointerEventRelay>(); }

    bool BubbleShown() const { return notification->GetObject().ActiveSelf(); }
    bool Shown(const RichTextLabel* label) const { return label->GetObject().ActiveSelf(); }

    FakeHttpClient backend;
    companion::test::SceneHarness harness;
    ManualClock& clock = harness.Clock();
    Scene& scene = harness.GetScene();
    FrameLoop& loop = harness.Loop();
    ConfigurationManager* configuration = nullptr;
    SceneObject* speakButtonObject = nullptr;
    Button* speakButton = nullptr;
    Image* buttonImage = nullptr;
    RichTextLabel* recordingLabel = nullptr;
    RichTextLabel* processingLabel = nullptr;
    RichTextLabel* bubbleText = nullptr;
    SpeechButtonNotification* notification = nullptr;
    ConversationController* controller = nullptr;
    SpeechButton* button = nullptr;
    int pressEvents = 0;
    int releaseEvents = 0;
    std::vector<Subscription> subscriptions;  // last, so they end first
};

}  // namespace companion::turn_test
