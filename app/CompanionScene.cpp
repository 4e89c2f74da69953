/*
 * Assembles the whole app scene in one constructor by calling the wiring functions in dependency
 * order. Each call returns a small struct of pointers that later calls take as input, so the
 * configuration comes first and the chat, the speech and the turn build on it. Links that cross
 * subsystems, such as the back key closing the chat log, are made near the end, once both sides
 * exist. Finally the pointers the front-end needs are copied from the local structs into the
 * public members.
 */
#include "app/CompanionScene.h"

#include "app/AvatarMotionWiring.h"
#include "app/AvatarWiring.h"
#include "app/ConfigWiring.h"
#include "app/ConversationWiring.h"
#include "app/ScriptedWiring.h"
#include "app/ShellWiring.h"
#include "app/SpeechWiring.h"
#include "app/WizardSceneData.h"
#include "app/WizardWiring.h"
#include "conversation/ChatGenerator.h"
#include "conversation/ChatLogPanel.h"
#include "conversation/SpeechButton.h"
#include "conversation/TypedQuestion.h"
#include "platform/engine/ObjectPath.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/ui/Button.h"
#include "scripted/ScriptedPromptScreen.h"
#include "shell/ExitApp.h"
#include "wizard/BotAvatar.h"
#include "wizard/BotConfigurationMenuController.h"
#include "wizard/LanguageScreen.h"
#include "wizard/OptionToggleList.h"

namespace companion {
namespace {

// The scene's camera looks at the avatars from the -z side, where their rotation reset faces.
constexpr Vector3 kCameraPosition{0.0f, 1.5f, -3.5f};

}  // namespace

// The constructor passes this same list to WireAvatars, so the avatars are created under
// "Characters" in this order.
const std::vector<SceneAvatar>& CompanionScene::Avatars() { return WizardSceneData::AvatarModels(); }

// The public component pointers stay null until the body sets them, so the wiring calls work with
// the local structs instead.
CompanionScene::CompanionScene(Scene& scene, const Platform& platform, const Addresses& addresses) {
    // One wiring function per subsystem. Objects are created in this order, which is the order in
    // which their components wake and subscribe to one another.
    const ConfigParts config = WireConfig(
        scene, {platform.http, platform.authentication, platform.gameServices, platform.cloudStore, platform.settings},
        {addresses.backendServerUrl, addresses.geolocationEndpoint, addresses.connectivityProbe});
    // Not const, unlike the other parts: WireAvatarAnimation adds the animation controller to it
    // once the voice exists.
    AvatarParts avatars = WireAvatars(scene, Avatars());
    const WizardObjects wizard =
        BuildWizard(scene, WizardReferences{*config.Configuration, *config.CloudSave, platform.application,
                                            addresses.privacyPolicyUrl, addresses.termsOfUseUrl});
    const ChatParts chat = WireChat(scene, platform.http, platform.settings, config, *wizard.deletePlayerData);
    // The voice's output group is passed from this object, which therefore has to stay alive as
    // long as the scene's voice uses it.
    const SpeechParts speech =
        WireSpeech(scene, {platform.recognizers, platform.synthesizers, platform.microphone, platform.permission},
                   config, chat.Notification, voiceOutput_);
    // Needs the avatars, the speech parts and the wizard's controller, so it cannot move above any
    // of them. It must also precede WireAvatarMotion, which dereferences avatars.Animation.
    WireAvatarAnimation(scene, avatars, *speech.TextToSpeech, *speech.Voice, wizard.controller, config.Configuration);
    const TurnParts turn = WireTurn(scene, config, chat, *speech.SpeechToText, *speech.TextToSpeech);
    const ConversationScreenParts screen =
        WireConversationScreen(config, chat, turn, *speech.SpeechToText, *speech.TextToSpeech, wizard.controller);

    const ScriptedWiring::Components scripted =
        ScriptedWiring::Wire(scene, {*chat.Canvas, *wizard.controller, *config.Configuration, *turn.Conversation,
                                     *speech.TextToSpeech, *turn.SpeechButton, platform.settings});
    const ShellWiring::Components shell =
        ShellWiring::Wire(scene,
                          {platform.application, platform.review, platform.gameServicesPlatform, platform.consent,
                           platform.push, platform.settings},
                          {wizard.controller, speech.SpeechToText, chat.OpenAI});
    // Takes objects from both the wizard and the scripted prompt, so it runs after both are built.
    ShellWiring::AddScreenUtilities({{wizard.playerNameInput, wizard.botNameInput},
                                     WizardSceneData::NameFieldLift,
                                     {{scripted.PromptScreen->SceenRoot, scripted.PromptMask}},
                                     {wizard.nextButton, &wizard.editSavedConfiguration->GetObject(),
                                      &wizard.openMenuAtSelectQuotedCharacter->GetObject()},
                                     WizardSceneData::ButtonColor,
                                     WizardSceneData::PressedButtonColor,
                                     wizard.twoColumnGrids});

    // The position is set before WireAvatarMotion runs, because that call derives the point the
    // avatars face from it.
    Camera = &scene.CreateObject("Camera");
    Camera->GetTransform().SetPosition(kCameraPosition);
    // Found by path, so renaming either object in the wizard breaks the link without a compile
    // error; the result goes on to the swipe detection unchecked.
    SceneObject* avatarArea = FindObjectByPath(scene, "BotConfigurationMenu/BotAvatarPage");
    // The chat canvas is the parent of the animation test panel, and the final false keeps that
    // panel hidden.
    Motion = WireAvatarMotion(
        scene, AvatarMotionReferences{*avatars.Characters, *avatars.Animation, *Camera, wizard.controller,
                                      wizard.avatarScreen, avatarArea, chat.Canvas, false});

    // The chat log lies over every panel of the main screen, so it is made after all of them; the
    // back key closes it before it would quit the app.
    const ChatLogParts chatLog = WireChatLog(config, chat, turn, screen);
    // Return in the prompt panel's fields belongs to them, not to the typing field under the panel.
    if (SceneObject* prompt = FindObjectByPath(scene, "Canvas/ScriptedPromptScreen/SceenRoot"))
        screen.Typing->CoveredBy.push_back(prompt);
    // Without an exit component there is no back key handling to extend, and the chat log is left
    // unlinked.
    if (shell.exitApp != nullptr) {
        // The lambda copies the log's pointer, since chatLog is a local that ends with this
        // constructor while the lambda lives on.
        shell.exitApp->BackKeyTakers.push_back([log = chatLog.Log] { return log->Back(); });
    }
    if (SceneObject* languagePage = FindObjectByPath(scene, "BotConfigurationMenu/LanguagePage")) {
        const auto* languageScreen = languagePage->GetComponent<LanguageScreen>();
        // The notice gets a function rather than a value, so the language is read at the time of
        // the call and follows later changes of the selection.
        WireSpeechLanguageNotice(*languagePage, config, *speech.SpeechToText, platform.recognizers,
                                 [languageScreen]() -> std::string {
                                     // A missing screen or list gives an empty string, the same
                                     // answer as when nothing is selected.
                                     if (languageScreen == nullptr || languageScreen->OptionList == nullptr) return {};
                                     const auto chosen = languageScreen->OptionList->GetSelectedValuesEn();
                                     // Only the first selected value counts: a selection of
                                     // "German" and "French" gives "German".
                                     return chosen.empty() ? std::string() : chosen.front();
                                 });
    }

    // These are copies of pointers, not ownership; the components live in the scene and the
    // members must not be used after it is gone.
    Authentication = config.Authentication;
    Geo = config.Geo;
    Connectivity = config.Connectivity;
    Configuration = config.Configuration;
    CloudSave = config.CloudSave;
    Wizard = wizard.controller;
    Chat = chat.Chat;
    OpenAI = chat.OpenAI;
    Notification = chat.Notification;
    SpeakButton = chat.SpeakButton;
    SpeechButton = turn.SpeechButton;
    Conversation = turn.Conversation;
    SpeechToText = speech.SpeechToText;
    TextToSpeech = speech.TextToSpeech;
    Avatar = avatars.Animation;
    Characters = avatars.Characters;
    Voice = speech.Voice;
    Scripted = scripted.Scripted;
    Tutorial = scripted.Tutorial;
    CostAnalizer = shell.costs;
    Subtitles = screen.Subtitles;
    Typing = screen.Typing;
    ChatLog = chatLog.Log;
}

}  // namespace companion
