#pragma once
// The composition root of the app's scene: it creates every object and component that exists so
// far through one wiring function per subsystem (ConfigWiring, AvatarWiring, ConversationWiring,
// SpeechWiring), wires their references as a scene would, and holds the scene data (the avatars
// and their voices; the animator asset and the speak button's colours sit with their wiring).
// Built on a test's scene with test doubles as the platform, it is the real app scene. Components are created and wired before
// the scene loads, so each one subscribes to the others when it wakes and the start-up chain runs
// by itself: sign-in, configuration and cloud store, the profile (ProfileFileMenu, standing in for
// the setup wizard), the avatar.
//
// The platform services (HTTP, sign-in platform, cloud store, speech engines, microphone, settings
// store) belong to the caller and must outlive the scene. The voice's output group is scene data
// held here; its sink is the caller's to set (a WAV recorder in the headless app).
//
// Threads: main thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/SceneAvatar.h"
#include "platform/engine/audio/AudioOutputGroup.h"

namespace companion {

class AudioSource;
class AuthenticationPlatform;
class Button;
class CharacterAnimationController;
class CheckInternetConnectionService;
class ChatGenerator;
class CloudKeyValueStore;
class CloudSaveManager;
class ConfigurationManager;
class ConversationController;
class GameServicesSignIn;
class GeoCountry;
class HttpClient;
class Microphone;
class MicrophonePermission;
class OpenAI;
class ProfileFileMenu;
class Scene;
class Settings;
class SpeechButton;
class SpeechButtonNotification;
class SpeechRecognizerFactory;
class SpeechSynthesizerFactory;
class SpeechToText;
class TextToSpeech;
class UserAutheticationService;
struct PlayerBotConfiguration;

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
    };
    // The outside addresses the components use.
    struct Addresses {
        std::string backendServerUrl;
        std::string geolocationEndpoint;
        std::string connectivityProbe;
    };

    // The avatars of the scene, in the order the wizard would offer them.
    static const std::vector<SceneAvatar> Avatars;

    // Builds the scene's objects in `scene`, which must not be loaded yet. The profile is the one
    // ProfileFileMenu makes current once the start-up has come far enough.
    CompanionScene(Scene& scene, const Platform& platform, const Addresses& addresses,
                   std::shared_ptr<PlayerBotConfiguration> profile);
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
    ProfileFileMenu* Menu = nullptr;
    ChatGenerator* Chat = nullptr;
    companion::OpenAI* OpenAI = nullptr;
    SpeechButtonNotification* Notification = nullptr;
    Button* SpeakButton = nullptr;
    companion::SpeechButton* SpeechButton = nullptr;
    ConversationController* Conversation = nullptr;
    companion::SpeechToText* SpeechToText = nullptr;
    companion::TextToSpeech* TextToSpeech = nullptr;
    CharacterAnimationController* Avatar = nullptr;
    AudioSource* Voice = nullptr;

private:
    AudioOutputGroup voiceOutput_{"Voice"};
};

}  // namespace companion
