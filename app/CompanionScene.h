#pragma once
// The composition root of the app's scene: it creates every object and component of the app through
// one wiring function per subsystem (ConfigWiring, AvatarWiring, WizardWiring, ConversationWiring,
// SpeechWiring, ScriptedWiring, ShellWiring, AvatarMotionWiring), wires their references as a scene
// would, and holds the scene data (the avatars and their voices come from WizardSceneData; the
// animator asset, the speak button's colours and the wizard's option lists sit with their wiring).
// Built on a test's scene with test doubles as the platform, it is the real app scene. Components
// are created and wired before the scene loads, so each one subscribes to the others when it wakes
// and the start-up chain runs by itself: sign-in, configuration and cloud store, the wizard (which
// loads a stored profile or shows its first page), the greeting, the avatar.
//
// The platform services (HTTP, sign-in platform, cloud store, speech engines, microphone, settings
// store, the application service, review and push) belong to the caller and must outlive the
// scene. The voice's output group is scene data held here; its sink is the caller's to set (a WAV
// recorder in the headless app, the sound card on the desktop).
//
// Threads: main thread only.

#include <string>
#include <vector>

#include "app/AvatarMotionWiring.h"
#include "app/SceneAvatar.h"
#include "platform/engine/audio/AudioOutputGroup.h"

namespace companion {

class AnalyticsConsent;
class ApplicationService;
class AudioSource;
class AuthenticationPlatform;
class BotConfigurationMenuController;
class Button;
class CharacterAnimationController;
class CheckInternetConnectionService;
class ChatGenerator;
class ChatLogPanel;
class CloudKeyValueStore;
class CloudSaveManager;
class ConfigurationManager;
class ConversationController;
class ConversationSubtitles;
class CostAnalizer;
class GameServicesPlatform;
class GameServicesSignIn;
class GeoCountry;
class HttpClient;
class InAppReview;
class InitialTutorial;
class Microphone;
class MicrophonePermission;
class OpenAI;
class PushNotifications;
class Scene;
class SceneObject;
class ScriptedConversationsController;
class Settings;
class SpeechButton;
class SpeechButtonNotification;
class SpeechRecognizerFactory;
class SpeechSynthesizerFactory;
class SpeechToText;
class TextToSpeech;
class TypedQuestion;
class UserAutheticationService;

class CompanionScene {
public:
    struct Platform {
        HttpClient& http;
        AuthenticationPlatform& authentication;
        GameServicesSignIn& gameServices;
        CloudKeyValueStore& cloudStore;
        Settings& settings;
        SpeechRecognizerFactory& recognizers;
        SpeechSynthesizerFactory& synthesizers;
        Microphone& microphone;
        MicrophonePermission& permission;
        ApplicationService& application;
        InAppReview& review;
        GameServicesPlatform& gameServicesPlatform;
        AnalyticsConsent& consent;
        PushNotifications& push;
    };
    // The outside addresses the components use.
    struct Addresses {
        std::string backendServerUrl;
        std::string geolocationEndpoint;
        std::string connectivityProbe;
        std::string privacyPolicyUrl;
        std::string termsOfUseUrl;
    };

    // The avatars of the scene, in the order the wizard offers them.
    static const std::vector<SceneAvatar>& Avatars();

    // Builds the scene's objects in `scene`, which must not be loaded yet.
    CompanionScene(Scene& scene, const Platform& platform, const Addresses& addresses);
    CompanionScene(const CompanionScene&) = delete;
    CompanionScene& operator=(const CompanionScene&) = delete;

    // Where the companion's voice plays.
    AudioOutputGroup& VoiceOutput() { return voiceOutput_; }

    // The components, for the front-end and the headless driver.
    UserAutheticationService* Authentication = nullptr;
    GeoCountry* Geo = nullptr;
    CheckInternetConnectionService* Connectivity = nullptr;
    ConfigurationManager* Configuration = nullptr;
    CloudSaveManager* CloudSave = nullptr;
    BotConfigurationMenuController* Wizard = nullptr;
    ChatGenerator* Chat = nullptr;
    companion::OpenAI* OpenAI = nullptr;
    SpeechButtonNotification* Notification = nullptr;
    Button* SpeakButton = nullptr;
    companion::SpeechButton* SpeechButton = nullptr;
    ConversationController* Conversation = nullptr;
    companion::SpeechToText* SpeechToText = nullptr;
    companion::TextToSpeech* TextToSpeech = nullptr;
    CharacterAnimationController* Avatar = nullptr;
    SceneObject* Characters = nullptr;
    AudioSource* Voice = nullptr;
    ScriptedConversationsController* Scripted = nullptr;
    InitialTutorial* Tutorial = nullptr;
    companion::CostAnalizer* CostAnalizer = nullptr;
    // The conversation on screen: subtitles, the typing field, the chat log.
    ConversationSubtitles* Subtitles = nullptr;
    companion::TypedQuestion* Typing = nullptr;
    ChatLogPanel* ChatLog = nullptr;
    SceneObject* Camera = nullptr;
    // The avatar's walker, camera follow, swipes and the (hidden) animation test panel.
    AvatarMotion Motion;

private:
    AudioOutputGroup voiceOutput_{"Voice"};
};

}  // namespace companion
