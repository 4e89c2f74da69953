#include "app/CompanionScene.h"

#include <utility>

#include "app/ProfileFileMenu.h"
#include "avatar/AvatarAnimatorAsset.h"
#include "avatar/CharacterAnimationController.h"
#include "avatar/CharacterProperties.h"
#include "config/CheckInternetConnectionService.h"
#include "config/CloudSaveManager.h"
#include "config/ConfigurationManager.h"
#include "config/GeoCountry.h"
#include "config/LoginScreen.h"
#include "config/PlayerBotConfiguration.h"
#include "config/UserAutheticationService.h"
#include "conversation/ChatGenerator.h"
#include "conversation/ConversationController.h"
#include "conversation/OpenAI.h"
#include "conversation/SpeechButton.h"
#include "conversation/SpeechButtonNotification.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/audio/LipSync.h"
#include "platform/engine/microphone/VoiceSpectrumDisplay.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "speech/CustomAudioAnalysisPlugin.h"
#include "speech/MicrofonesController.h"
#include "speech/SpeechToText.h"
#include "speech/TextToSpeech.h"

namespace companion {
namespace {

// Scene data: the speak button's colours (idle blue, listening red, processing amber) and sizes.
constexpr Color kIdleColor{0.161f, 0.502f, 0.725f, 1.0f};
constexpr Color kListeningColor{0.906f, 0.298f, 0.235f, 1.0f};
constexpr Color kProcessingColor{0.953f, 0.612f, 0.071f, 1.0f};
constexpr float kLabelFontSize = 40.0f;
constexpr float kNotificationFontSize = 46.0f;

}  // namespace

const std::vector<SceneAvatar> CompanionScene::Avatars{
    {"Ava", "en-US-AvaNeural"},
    {"Andrew", "en-US-AndrewNeural"},
    {"Emma", "en-US-EmmaNeural"},
    {"Brian", "en-US-BrianNeural"},
};

CompanionScene::CompanionScene(Scene& scene, const Platform& platform, const Addresses& addresses,
                               std::shared_ptr<PlayerBotConfiguration> profile) {
    ConfigurationManager::BackendServerUrl = addresses.backendServerUrl;

    // Start-up services: their order here is the order in which they subscribe to one another.
    SceneObject& noConnection = scene.CreateObject("NoInternetConnectionScreen");
    noConnection.CreateChild("RetryButton").AddComponent<Button>();
    noConnection.SetActive(false);
    SceneObject& loginPanel = scene.CreateObject("LoginScreen");
    loginPanel.AddComponent<LoginScreen>();
    loginPanel.CreateChild("LoginButton").AddComponent<Button>();
    loginPanel.SetActive(false);

    Connectivity = &scene.CreateObject("CheckInternetConnectionService")
                        .AddComponent<CheckInternetConnectionService>(platform.http);
    Connectivity->NoInternetConnectionScreen = &noConnection;
    Connectivity->ProbeAddress = addresses.connectivityProbe;
    Authentication = &scene.CreateObject("UserAutheticationService")
                          .AddComponent<UserAutheticationService>(platform.authentication, platform.gameServices,
                                                                  platform.settings);
    Authentication->CheckInternetConnectionService = Connectivity;
    Authentication->LoginScreen = &loginPanel;
    Geo = &scene.CreateObject("GeoCountry").AddComponent<GeoCountry>(platform.http, platform.settings);
    Geo->GeolocationEndpoint = addresses.geolocationEndpoint;
    Configuration = &scene.CreateObject("ConfigurationManager").AddComponent<ConfigurationManager>(platform.http);
    Configuration->UserAutheticationService = Authentication;
    Configuration->GeoCountry = Geo;
    CloudSave = &scene.CreateObject("CloudSaveManager").AddComponent<CloudSaveManager>(platform.cloudStore);
    CloudSave->UserAutheticationService = Authentication;

    // The avatars, all inactive until the profile picks one.
    SceneObject& characters = scene.CreateObject("Characters");
    const auto animatorAsset = AvatarAnimatorAsset::Build();
    for (const SceneAvatar& data : Avatars) {
        SceneObject& avatar = characters.CreateChild(data.name);
        auto& animator = avatar.AddComponent<Animator>();
        animator.runtimeAnimatorController = animatorAsset;
        avatar.AddComponent<CharacterProperties>().VoiceName = data.voiceName;
        avatar.CreateChild("CameraTarget");
        avatar.SetActive(false);
    }

    Menu = &scene.CreateObject("BotConfigurationMenuController").AddComponent<ProfileFileMenu>(std::move(profile));
    Menu->ConfigurationManager = Configuration;
    Menu->CloudSaveManager = CloudSave;
    Menu->Characters = &characters;

    // The chat.
    SceneObject& deleteData = scene.CreateObject("DeletePlayerData");
    auto& deleteButton = deleteData.AddComponent<Button>();
    SceneObject& chat = scene.CreateObject("OpenAI");
    Chat = &chat.AddComponent<ChatGenerator>(platform.settings);
    Chat->Configuration = Configuration;
    Chat->DeletePlayerData = &deleteButton;
    OpenAI = &chat.AddComponent<companion::OpenAI>(platform.http);
    OpenAI->ChatGenerator = Chat;
    OpenAI->Configuration = Configuration;
    OpenAI->UserAutheticationService = Authentication;
    OpenAI->CheckInternetConnectionService = Connectivity;

    // The speak button, its labels and its notification bubble.
    SceneObject& canvas = scene.CreateObject("Canvas");
    SceneObject& speakButtonObject = canvas.CreateChild("SpeakButton");
    SpeakButton = &speakButtonObject.AddComponent<Button>();
    auto& buttonImage = speakButtonObject.AddComponent<Image>();
    buttonImage.sprite = "speak-button";
    auto& recordingLabel = canvas.CreateChild("RecordingLabel").AddComponent<RichTextLabel>();
    auto& processingLabel = canvas.CreateChild("ProcessingLabel").AddComponent<RichTextLabel>();
    recordingLabel.fontSize = kLabelFontSize;
    processingLabel.fontSize = kLabelFontSize;
    recordingLabel.GetObject().SetActive(false);
    processingLabel.GetObject().SetActive(false);
    SceneObject& bubble = canvas.CreateChild("SpeechButtonNotification");
    auto& bubbleText = bubble.AddComponent<RichTextLabel>();
    bubbleText.fontSize = kNotificationFontSize;
    Notification = &bubble.AddComponent<SpeechButtonNotification>();
    Notification->ConfigurationManager = Configuration;
    Notification->notificationText = &bubbleText;
    bubble.SetActive(false);

    // Speech: the microphone's loopback into the spectrum display, recognition, the voice.
    auto& spectrum = scene.CreateObject("UserVoiceSpectrumMicrofone").AddComponent<VoiceSpectrumDisplay>();
    scene.CreateObject("MyAudioSource").AddComponent<AudioSource>();
    Voice = &scene.CreateObject("BotVoice").AddComponent<AudioSource>();
    Voice->outputAudioMixerGroup = &voiceOutput_;

    SceneObject& speech = scene.CreateObject("Speech");
    auto& microfones = speech.AddComponent<MicrofonesController>(platform.microphone);
    SpeechToText = &speech.AddComponent<companion::SpeechToText>(platform.recognizers, platform.microphone,
                                                                  platform.permission);
    SpeechToText->ConfigurationManager = Configuration;
    SpeechToText->MicrofonesController = &microfones;
    SpeechToText->CheckInternetConnectionService = Connectivity;
    SpeechToText->SpeechButtonNotification = Notification;
    SpeechToText->UserVoiceSpectrumMicrofone = &spectrum;
    TextToSpeech = &speech.AddComponent<companion::TextToSpeech>(platform.synthesizers);
    TextToSpeech->ConfigurationManager = Configuration;
    TextToSpeech->CheckInternetConnectionService = Connectivity;
    TextToSpeech->audioSource = Voice;

    // Every avatar's mouth follows the voice.
    for (SceneObject* avatar : characters.Children()) {
        auto& lipSync = avatar->AddComponent<LipSync>();
        lipSync.audioSource = Voice;
        avatar->AddComponent<CustomAudioAnalysisPlugin>();
    }
    Avatar = &scene.CreateObject("CharacterAnimationController").AddComponent<CharacterAnimationController>();
    Avatar->textToSpeech = TextToSpeech;
    Avatar->BotConfigurationMenuController = Menu;
    Avatar->ConfigurationManager = Configuration;
    Avatar->Characters = &characters;
    TextToSpeech->CharacterAnimationController = Avatar;

    // The turn.
    SceneObject& conversation = scene.CreateObject("ConversationController");
    Conversation = &conversation.AddComponent<ConversationController>();
    SpeechButton = &conversation.AddComponent<companion::SpeechButton>();
    SpeechButton->SpeakButton = SpeakButton;
    SpeechButton->BtnColorTargets = {&buttonImage};
    SpeechButton->SpeechButtonNotification = Notification;
    SpeechButton->ConversationController = Conversation;
    SpeechButton->ConfigurationManager = Configuration;
    SpeechButton->RecordingLabel = &recordingLabel;
    SpeechButton->ProcessingLabel = &processingLabel;
    SpeechButton->DefaultColor = kIdleColor;
    SpeechButton->RecordingColor = kListeningColor;
    SpeechButton->ProcessingColor = kProcessingColor;
    SpeechToText->IsSpeechButtonPressed = [button = SpeechButton] { return button->IsButtonPressed(); };
    Conversation->SpeechButton = SpeechButton;
    Conversation->SpeechToText = SpeechToText;
    Conversation->OpenAI = OpenAI;
    Conversation->TextToSpeech = TextToSpeech;
}

}  // namespace companion
