#include "app/CompanionScene.h"

#include <utility>

#include "app/AvatarWiring.h"
#include "app/ConfigWiring.h"
#include "app/ConversationWiring.h"
#include "app/ProfileFileMenu.h"
#include "app/SpeechWiring.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"

namespace companion {

const std::vector<SceneAvatar> CompanionScene::Avatars{
    {"Ava", "en-US-AvaNeural"},
    {"Andrew", "en-US-AndrewNeural"},
    {"Emma", "en-US-EmmaNeural"},
    {"Brian", "en-US-BrianNeural"},
};

CompanionScene::CompanionScene(Scene& scene, const Platform& platform, const Addresses& addresses,
                               std::shared_ptr<PlayerBotConfiguration> profile) {
    // One wiring function per subsystem. Objects are created in this order, which is the order in
    // which their components wake and subscribe to one another.
    const ConfigParts config =
        WireConfig(scene, {platform.http, platform.authentication, platform.gameServices, platform.cloudStore, platform.settings},
                   {addresses.backendServerUrl, addresses.geolocationEndpoint, addresses.connectivityProbe});
    AvatarParts avatars = WireAvatars(scene, Avatars);

    // The setup wizard's place (WizardWiring): ProfileFileMenu stands in for it until then.
    Menu = &scene.CreateObject("BotConfigurationMenuController").AddComponent<ProfileFileMenu>(std::move(profile));
    Menu->ConfigurationManager = config.Configuration;
    Menu->CloudSaveManager = config.CloudSave;
    Menu->Characters = avatars.Characters;

    const ChatParts chat = WireChat(scene, platform.http, platform.settings, config);
    const SpeechParts speech = WireSpeech(scene, {platform.recognizers, platform.synthesizers, platform.microphone, platform.permission},
                                          config, chat.Notification, voiceOutput_);
    WireAvatarAnimation(scene, avatars, *speech.TextToSpeech, *speech.Voice, Menu, config.Configuration);
    const TurnParts turn = WireTurn(scene, config, chat, *speech.SpeechToText, *speech.TextToSpeech);
    // The subsystems still to come are wired here, after the turn, so that they find every
    // component above: ScriptedWiring, ShellWiring, AvatarMotionWiring.

    Authentication = config.Authentication;
    Geo = config.Geo;
    Connectivity = config.Connectivity;
    Configuration = config.Configuration;
    CloudSave = config.CloudSave;
    Chat = chat.Chat;
    OpenAI = chat.OpenAI;
    Notification = chat.Notification;
    SpeakButton = chat.SpeakButton;
    SpeechButton = turn.SpeechButton;
    Conversation = turn.Conversation;
    SpeechToText = speech.SpeechToText;
    TextToSpeech = speech.TextToSpeech;
    Avatar = avatars.Animation;
    Voice = speech.Voice;
}

}  // namespace companion
