#pragma once
// Builds the scripted conversation and the start-up shell into the app's scene and wires them to
// the components they work with: the scripted conversation controller, the prompt panel, the
// first-run welcome panel and the speech option lists, each with its objects, layouts (reference
// pixels of the 1080 x 1920 screen) and stable names, so that a front-end can draw them and a
// ui-script can find them:
//
//   ScriptedConversationsController                 the controller
//   Canvas/InitialTutorial                          the welcome panel's component (always active)
//   Canvas/InitialTutorial/Panel                    its Root, hidden until offered
//   Canvas/InitialTutorial/Panel/TitleText, SubtitleText, CloseInitialTutorialButton
//   Canvas/ScriptedPromptScreen                     the prompt panel's component
//   Canvas/ScriptedPromptScreen/ShowButton
//   Canvas/ScriptedPromptScreen/Mask                the main screen dimmed behind the panel, hidden
//   Canvas/ScriptedPromptScreen/SceenRoot           hidden until shown
//   Canvas/ScriptedPromptScreen/SceenRoot/BotDescription, WarmUpQuestions, CloseButton
//   UIManager                                       the option lists' component
//   Canvas/SpeechOptions                            the seven lists, hidden (nothing shows them)
//   Canvas/SpeechOptions/LanguageList1 ... SpeachVolumeList
//
// Call it before the scene loads, after the components it is given have been created, so that the
// new components wake after them and subscribe to their events when they are created.
// ReportLine formats the headless app's JSON line of one scripted line.
//
// Threads: main thread only.

#include <string>

namespace companion {

class Button;
class ConfigurationManager;
class ConversationController;
class InitialTutorial;
class Scene;
class SceneObject;
class ScriptedConversationsController;
class ScriptedPromptScreen;
class SetupMenu;
class Settings;
class SpeechButton;
class TextToSpeech;
class UIManager;
struct ScriptedUtterance;

class ScriptedWiring {
public:
    struct References {
        // The UI root the panels go under.
        SceneObject& canvas;
        // The setup wizard's controller.
        SetupMenu& wizard;
        ConfigurationManager& configuration;
        ConversationController& conversation;
        TextToSpeech& textToSpeech;
        // The speak button's component; its SpeakButton (the UI button) must be set.
        SpeechButton& speechButton;
        // The device's settings store.
        Settings& settings;
    };

    struct Components {
        ScriptedConversationsController* Scripted = nullptr;
        ScriptedPromptScreen* PromptScreen = nullptr;
        // The prompt panel's mask backdrop, for the shell's MaskControler.
        SceneObject* PromptMask = nullptr;
        InitialTutorial* Tutorial = nullptr;
        UIManager* UI = nullptr;
    };

    // Throws std::invalid_argument when the scene is already loaded or the speak button's UI button
    // is missing.
    static Components Wire(Scene& scene, const References& references);

    // One JSON object on one line, members in this order:
    //   {"scripted": kind, "text": ..., "animation": id, "feeling": name or null, "at_s": game time}
    static std::string ReportLine(const ScriptedUtterance& utterance);
};

}  // namespace companion
