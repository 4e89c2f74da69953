#include "app/ScriptedWiring.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>
#include <string_view>

#include "app/InterfacePalette.h"
#include "config/ConfigurationManager.h"
#include "conversation/ConversationController.h"
#include "conversation/LocalizedLabel.h"
#include "conversation/ScreenTexts.h"
#include "conversation/SpeechButton.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Dropdown.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/wizard/SetupMenu.h"
#include "scripted/ScriptedConversationsController.h"
#include "scripted/ScriptedPromptScreen.h"
#include "scripted/ScriptedUtterance.h"
#include "shell/InitialTutorial.h"
#include "shell/UIManager.h"
#include "speech/TextToSpeech.h"

namespace companion {
namespace {

// Scene data: the panels' colours (opaque white cards, the hint's dark blue-grey text, light grey
// close keys, the accent blue of the main screen's keys) and sizes.
constexpr Color kCardColor{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kHintColor{0.5f, 0.55f, 0.6f, 1.0f};
constexpr Color kCloseKeyColor{0.925f, 0.941f, 0.945f, 1.0f};
constexpr Color kAccentColor{0.161f, 0.502f, 0.725f, 1.0f};
// The prompt panel's mask: the main screen dimmed behind it, opaque enough to take the touches
// meant for what it covers.
constexpr Color kMaskColor{0.173f, 0.243f, 0.314f, 0.5f};
constexpr float kTitleFontSize = 56.0f;
constexpr float kHintFontSize = 40.0f;  // the hint's size tags come back to 40
constexpr float kFieldFontSize = 36.0f;
constexpr float kIconButtonSize = 88.0f;
constexpr float kMainKeySize = 120.0f;  // as the main screen's other keys

// A square icon button in the top-right corner of its parent.
Button& CornerButton(SceneObject& parent, const char* name, const char* sprite) {
    SceneObject& object = parent.CreateChild(name);
    // Anchor and pivot are both the top-right corner, so the negative offsets move the key
    // inwards: 24 from the right edge and 24 from the top. With its size of 88 it reaches 112
    // below the parent's top, which content underneath has to clear.
    RectTransform::Place(object, {1.0f, 1.0f}, {1.0f, 1.0f}, {-24.0f, -24.0f}, {kIconButtonSize, kIconButtonSize});
    auto& image = object.AddComponent<Image>();
    image.sprite = sprite;
    image.color = kCloseKeyColor;
    return object.AddComponent<Button>();
}

// A text field of the prompt panel, with a hint of what goes in it while it is empty.
InputField& Field(SceneObject& parent, const char* name, ScreenTexts::Messages hint,
                  ConfigurationManager& configuration, Vector2 anchor, Vector2 position) {
    SceneObject& object = parent.CreateChild(name);
    RectTransform::Place(object, anchor, anchor, position, {920.0f, 500.0f});
    object.AddComponent<RichTextLabel>().fontSize = kFieldFontSize;
    auto& field = object.AddComponent<InputField>();
    SceneObject& placeholder = object.CreateChild("Placeholder");
    RectTransform::Place(placeholder, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {860.0f, 120.0f});
    auto& label = placeholder.AddComponent<RichTextLabel>();
    label.text = hint.at("English");
    label.fontSize = kFieldFontSize;
    label.color = kHintColor;
    auto& localized = placeholder.AddComponent<LocalizedLabel>();
    localized.ConfigurationManager = &configuration;
    localized.Label = &label;
    localized.Texts = std::move(hint);
    return field;
}

// Gives every label the shared text colour; a hint in a field sets its own colour instead and so
// does not go through here.
RichTextLabel& Label(SceneObject& parent, const char* name, Vector2 anchor, Vector2 pivot, Vector2 position,
                     Vector2 size, float fontSize) {
    SceneObject& object = parent.CreateChild(name);
    RectTransform::Place(object, anchor, pivot, position, size);
    auto& label = object.AddComponent<RichTextLabel>();
    label.color = kTextColor;
    label.fontSize = fontSize;
    return label;
}

InitialTutorial& BuildWelcomePanel(const ScriptedWiring::References& references) {
    // The component sits on a holder that stays active, and only the child panel is hidden. Were
    // the component on the panel itself, hiding the panel would deactivate the component with it.
    SceneObject& holder = references.canvas.CreateChild("InitialTutorial");
    RectTransform::Stretch(holder);
    auto& tutorial = holder.AddComponent<InitialTutorial>(references.settings);

    // A card over the companion's legs, just above the speak button it explains: the companion's
    // face stays in view.
    SceneObject& panel = holder.CreateChild("Panel");
    // The bottom edge is at 520 and the height is 460, so the card covers 520 to 980 above the
    // canvas's bottom. Inside it the title takes 40 to 150 below the card's top and the subtitle
    // 170 to 410, which leaves 20 between them.
    RectTransform::Place(panel, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 520.0f}, {960.0f, 460.0f});
    auto& card = panel.AddComponent<Image>();
    card.sprite = "panel";
    card.color = kCardColor;
    tutorial.TitleText =
        &Label(panel, "TitleText", {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -40.0f}, {760.0f, 110.0f}, kTitleFontSize);
    tutorial.SubtitleText =
        &Label(panel, "SubtitleText", {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 50.0f}, {860.0f, 240.0f}, kHintFontSize);
    tutorial.CloseInitialTutorialButton = &CornerButton(panel, "CloseInitialTutorialButton", "close");
    panel.SetActive(false);

    tutorial.Root = &panel;
    // These are the addresses of the caller's own components, not of the References struct, so the
    // struct may be a temporary. The components must stay alive for as long as the tutorial uses
    // them.
    tutorial.ConfigurationManager = &references.configuration;
    tutorial.BotConfigurationMenuController = &references.wizard;
    tutorial.SpeechButton = &references.speechButton;
    return tutorial;
}

// The panel and its mask.
void BuildPromptScreen(SceneObject& canvas, ConfigurationManager& configuration,
                       ScriptedWiring::Components& components) {
    SceneObject& holder = canvas.CreateChild("ScriptedPromptScreen");
    RectTransform::Stretch(holder);
    auto& screen = holder.AddComponent<ScriptedPromptScreen>();

    // The show key: a speech bubble in the upper left corner, as large as the keys of the right one.
    SceneObject& show = holder.CreateChild("ShowButton");
    RectTransform::Place(show, {0.0f, 1.0f}, {0.0f, 1.0f}, {30.0f, -30.0f}, {kMainKeySize, kMainKeySize});
    auto& showImage = show.AddComponent<Image>();
    showImage.sprite = "prompt";
    showImage.color = kAccentColor;
    screen.ShowButton = &show.AddComponent<Button>();

    // The mask lies under the panel and over the rest of the main screen; the shell's MaskControler
    // shows it with the panel and hides it with it.
    SceneObject& mask = holder.CreateChild("Mask");
    RectTransform::Stretch(mask);
    auto& maskImage = mask.AddComponent<Image>();
    maskImage.sprite = "mask";
    maskImage.color = kMaskColor;
    mask.SetActive(false);

    // The panel lies between the corner keys and the speak button, covering neither.
    SceneObject& root = holder.CreateChild("SceenRoot");
    RectTransform::Place(root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 110.0f}, {1000.0f, 1260.0f});
    auto& card = root.AddComponent<Image>();
    card.sprite = "panel";
    card.color = kCardColor;
    screen.BotDescription =
        &Field(root, "BotDescription",
               {{"English", "Bot description"}, {"Română", "Descrierea botului"}, {"Español", "Descripción del bot"}},
               configuration, {0.5f, 1.0f}, {0.0f, -120.0f});
    screen.WarmUpQuestions = &Field(
        root, "WarmUpQuestions",
        {{"English", "Warm-up questions"}, {"Română", "Întrebări de început"}, {"Español", "Preguntas para empezar"}},
        configuration, {0.5f, 0.0f}, {0.0f, 40.0f});
    screen.CloseButton = &CornerButton(root, "CloseButton", "close");
    root.SetActive(false);

    screen.SceenRoot = &root;
    components.PromptScreen = &screen;
    components.PromptMask = &mask;
}

UIManager& BuildSpeechOptions(Scene& scene, SceneObject& canvas) {
    SceneObject& panel = canvas.CreateChild("SpeechOptions");
    RectTransform::Place(panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {1000.0f, 1240.0f});
    int row = 0;
    // Each call takes the next row, so the order of the calls below is the order on the panel.
    // Rows are 170 apart: the first starts 40 below the top, the seventh 1060 below it and ends at
    // 1180, within the panel's 1240. An eighth would start at 1230 and run over the edge.
    const auto list = [&](const char* name) {
        SceneObject& object = panel.CreateChild(name);
        RectTransform::Place(object, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -40.0f - 170.0f * static_cast<float>(row++)},
                             {900.0f, 120.0f});
        return &object.AddComponent<Dropdown>();
    };
    // Created at the scene's top level rather than under the panel, so that hiding the panel
    // leaves the manager active.
    auto& manager = scene.CreateObject("UIManager").AddComponent<UIManager>();
    manager.LanguageList1 = list("LanguageList1");
    manager.LanguageList2 = list("LanguageList2");
    manager.LanguageList3 = list("LanguageList3");
    manager.SpeachPitchList = list("SpeachPitchList");
    manager.SpeachRangeList = list("SpeachRangeList");
    manager.SpeachRanteList = list("SpeachRanteList");
    manager.SpeachVolumeList = list("SpeachVolumeList");
    panel.SetActive(false);
    return manager;
}

}  // namespace

ScriptedWiring::Components ScriptedWiring::Wire(Scene& scene, const References& references) {
    if (scene.IsLoaded()) throw std::invalid_argument("ScriptedWiring::Wire needs a scene that has not loaded yet");
    if (references.speechButton.SpeakButton == nullptr) {
        throw std::invalid_argument("ScriptedWiring::Wire needs the speak button's UI button");
    }

    Components components;
    components.Scripted = &scene.CreateObject("ScriptedConversationsController")
                               .AddComponent<ScriptedConversationsController>(references.settings);
    components.Scripted->ConversationController = &references.conversation;
    components.Scripted->ConfigurationManager = &references.configuration;
    components.Scripted->TextToSpeech = &references.textToSpeech;
    components.Scripted->SpeakButton = references.speechButton.SpeakButton;
    components.Scripted->StartAppMenuController = &references.wizard;

    components.Tutorial = &BuildWelcomePanel(references);
    BuildPromptScreen(references.canvas, references.configuration, components);
    components.UI = &BuildSpeechOptions(scene, references.canvas);
    return components;
}

// The ordered JSON type keeps members in the order they are assigned, so moving these lines
// changes the output. The time is scaled, rounded and scaled back: 12.34567 becomes 12346 and then
// 12.346.
std::string ScriptedWiring::ReportLine(const ScriptedUtterance& utterance) {
    nlohmann::ordered_json line;
    line["scripted"] = std::string(ScriptedLineKindName(utterance.kind));
    line["text"] = utterance.text;
    line["animation"] = AnimationIdValue(utterance.animation);
    // Both branches are wrapped in the JSON type because the conditional needs one common type; an
    // utterance without a feeling gives null.
    line["feeling"] = utterance.feeling ? nlohmann::ordered_json(std::string(FeelingName(*utterance.feeling)))
                                        : nlohmann::ordered_json(nullptr);
    // Milliseconds are as fine as a frame-stepped clock can tell.
    line["at_s"] = std::round(utterance.gameTime * 1000.0) / 1000.0;
    // An indent of -1 keeps the object on one line, and line breaks inside the text are escaped.
    // With the replace handler, invalid UTF-8 in the text becomes the replacement character, where
    // the default handler would throw and lose the line.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace companion
