/*
 * Builds the conversation's part of the scene and connects it by copying pointers from one step's
 * result struct into the components of the next. WireChat's canvas, button and labels feed
 * WireTurn, whose controller and speak-button component then feed the screen and the chat log. The
 * order matters: the screen and log steps dereference the chat's canvas, and a link copied before
 * its component exists would stay null. The structs may go away after the calls, because the
 * components receive the pointers in them and not the structs themselves.
 */
#include "app/ConversationWiring.h"

#include "app/ConfigWiring.h"
#include "app/InterfacePalette.h"
#include "config/CheckInternetConnectionService.h"
#include "config/ConfigurationManager.h"
#include "config/UserAutheticationService.h"
#include "conversation/ChatGenerator.h"
#include "conversation/ChatLogPanel.h"
#include "conversation/ConversationController.h"
#include "conversation/ConversationSubtitles.h"
#include "conversation/OpenAI.h"
#include "conversation/SpeechButton.h"
#include "conversation/SpeechButtonNotification.h"
#include "conversation/SpeechLanguageNotice.h"
#include "conversation/TypedQuestion.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/wizard/SetupMenu.h"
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
// The state labels and the notification are dark text; the bubble is a white card.
constexpr Color kBubbleColor{1.0f, 1.0f, 1.0f, 1.0f};

// The conversation's screen: subtitles in white and pale yellow on dark translucent cards (light
// enough to let a touch through), the typing field white with a grey hint and an accent send key,
// the chat log a sky backdrop with white cards for the companion and accent ones for the user.
constexpr Color kSubtitleCardColor{0.08f, 0.1f, 0.13f, 0.45f};
constexpr Color kAnswerTextColor{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kHeardTextColor{1.0f, 0.93f, 0.62f, 1.0f};
constexpr Color kAccentColor{0.161f, 0.502f, 0.725f, 1.0f};
constexpr Color kHintColor{0.5f, 0.55f, 0.6f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kUserNameColor{0.85f, 0.93f, 1.0f, 1.0f};
constexpr Color kNoticeColor{0.333f, 0.392f, 0.439f, 1.0f};
constexpr float kAnswerFontSize = 44.0f;
constexpr float kHeardFontSize = 38.0f;
constexpr float kFieldFontSize = 38.0f;
constexpr float kMainKeySize = 120.0f;  // as the main screen's other keys

// Laid out from the bottom centre of the reference screen (1080 x 1920), bottom up: the typing
// field with its send key, the speak button, its state label, the notification bubble, then the
// answer and what was heard, over the companion's legs, so its face stays in view and no line
// covers the button or the bubble.
RectTransform& PlaceAboveBottom(SceneObject& object, float centreY, Vector2 size) {
    // The anchor is the middle of the parent's bottom edge and the pivot the middle of the object,
    // so centreY is the height of the object's centre above that edge. The speak button at 290
    // with a height of 300 covers 140 to 440, and the state labels at 495 with a height of 80
    // cover 455 to 535, so they clear it by 15. Check both neighbours in this way before changing
    // a height.
    auto& rect = object.AddComponent<RectTransform>();
    rect.anchor = {0.5f, 0.0f};
    rect.pivot = {0.5f, 0.5f};
    rect.anchoredPosition = {0.0f, centreY};
    rect.size = size;
    return rect;
}

// Sets no text, so the label stays at its default until the component that receives it writes one.
RichTextLabel& Label(SceneObject& object, float fontSize, Color color) {
    auto& label = object.AddComponent<RichTextLabel>();
    label.fontSize = fontSize;
    label.color = color;
    return label;
}

// Adds only the image; position and size come from the placing call made on the same object. The
// result may be dropped when no component needs to recolour or reach the card.
Image& Card(SceneObject& object, const char* sprite, Color color) {
    auto& image = object.AddComponent<Image>();
    image.sprite = sprite;
    image.color = color;
    return image;
}

}  // namespace

ChatParts WireChat(Scene& scene, HttpClient& http, Settings& settings, const ConfigParts& config,
                   Button& deletePlayerData) {
    ChatParts parts;
    parts.DeletePlayerData = &deletePlayerData;
    // Generator and backend client share one object. The generator is added first because the
    // client takes a pointer to it.
    SceneObject& chat = scene.CreateObject("OpenAI");
    parts.Chat = &chat.AddComponent<ChatGenerator>(settings);
    parts.Chat->Configuration = config.Configuration;
    parts.Chat->DeletePlayerData = parts.DeletePlayerData;
    parts.OpenAI = &chat.AddComponent<companion::OpenAI>(http);
    parts.OpenAI->ChatGenerator = parts.Chat;
    parts.OpenAI->Configuration = config.Configuration;
    parts.OpenAI->UserAutheticationService = config.Authentication;
    parts.OpenAI->CheckInternetConnectionService = config.Connectivity;

    // The speak button, its labels and its notification bubble.
    SceneObject& canvas = scene.CreateObject("Canvas");
    // Stretched over the screen, so the bottom-based heights of its children are measured from the
    // screen's lower edge.
    canvas.AddComponent<RectTransform>().stretch = true;
    parts.Canvas = &canvas;
    SceneObject& speakButtonObject = canvas.CreateChild("SpeakButton");
    PlaceAboveBottom(speakButtonObject, 290.0f, {300.0f, 300.0f});
    parts.SpeakButton = &speakButtonObject.AddComponent<Button>();
    parts.SpeakButtonImage = &speakButtonObject.AddComponent<Image>();
    parts.SpeakButtonImage->sprite = "speak-button";
    // The same colour goes to the speak-button component as DefaultColor in WireTurn, so the
    // button looks the same before the first turn as when it returns to idle.
    parts.SpeakButtonImage->color = kIdleColor;
    SceneObject& recording = canvas.CreateChild("RecordingLabel");
    PlaceAboveBottom(recording, 495.0f, {900.0f, 80.0f});
    parts.RecordingLabel = &recording.AddComponent<RichTextLabel>();
    SceneObject& processing = canvas.CreateChild("ProcessingLabel");
    // Same place and size as the recording label: the two are alternatives, and would overlap if
    // both were shown.
    PlaceAboveBottom(processing, 495.0f, {900.0f, 80.0f});
    parts.ProcessingLabel = &processing.AddComponent<RichTextLabel>();
    // Both labels get one style and start hidden, so no state is shown before a turn begins.
    for (RichTextLabel* label : {parts.RecordingLabel, parts.ProcessingLabel}) {
        label->fontSize = kLabelFontSize;
        label->color = kTextColor;
        label->GetObject().SetActive(false);
    }
    SceneObject& bubble = canvas.CreateChild("SpeechButtonNotification");
    // Covers 570 to 770, which leaves 35 above the state labels and 20 below the answer card.
    PlaceAboveBottom(bubble, 670.0f, {960.0f, 200.0f});
    auto& bubbleCard = bubble.AddComponent<Image>();
    bubbleCard.sprite = "panel";
    bubbleCard.color = kBubbleColor;
    // Card, text and notification component share the bubble's object, so switching that object
    // off hides card and text together.
    auto& bubbleText = bubble.AddComponent<RichTextLabel>();
    bubbleText.color = kTextColor;
    bubbleText.fontSize = kNotificationFontSize;
    parts.Notification = &bubble.AddComponent<SpeechButtonNotification>();
    parts.Notification->ConfigurationManager = config.Configuration;
    parts.Notification->notificationText = &bubbleText;
    bubble.SetActive(false);
    return parts;
}

TurnParts WireTurn(Scene& scene, const ConfigParts& config, const ChatParts& chat, SpeechToText& speechToText,
                   TextToSpeech& textToSpeech) {
    TurnParts parts;
    SceneObject& conversation = scene.CreateObject("ConversationController");
    // Controller and speak-button component point to each other, so both must exist before either
    // link is set.
    parts.Conversation = &conversation.AddComponent<ConversationController>();
    parts.SpeechButton = &conversation.AddComponent<companion::SpeechButton>();
    companion::SpeechButton& button = *parts.SpeechButton;
    button.SpeakButton = chat.SpeakButton;
    // A list of images to tint; here it holds just the speak button's own.
    button.BtnColorTargets = {chat.SpeakButtonImage};
    button.SpeechButtonNotification = chat.Notification;
    button.ConversationController = parts.Conversation;
    button.ConfigurationManager = config.Configuration;
    button.RecordingLabel = chat.RecordingLabel;
    button.ProcessingLabel = chat.ProcessingLabel;
    button.DefaultColor = kIdleColor;
    button.RecordingColor = kListeningColor;
    button.ProcessingColor = kProcessingColor;
    // Captures the component's pointer by value. Capturing the local struct by reference would
    // leave the callback dangling once this function returns, while speechToText keeps the
    // callback. The component must live as long as the callback can be called.
    speechToText.IsSpeechButtonPressed = [pressed = parts.SpeechButton] { return pressed->IsButtonPressed(); };
    parts.Conversation->SpeechButton = parts.SpeechButton;
    parts.Conversation->SpeechToText = &speechToText;
    parts.Conversation->OpenAI = chat.OpenAI;
    parts.Conversation->TextToSpeech = &textToSpeech;
    return parts;
}

ConversationScreenParts WireConversationScreen(const ConfigParts& config, const ChatParts& chat, const TurnParts& turn,
                                               SpeechToText& speechToText, TextToSpeech& textToSpeech,
                                               SetupMenu* wizard) {
    ConversationScreenParts parts;
    SceneObject& holder = chat.Canvas->CreateChild("Conversation");
    // The holder fills the canvas, so heights given to its children count from the same bottom
    // edge as those of the speak button and the bubble.
    RectTransform::Stretch(holder);
    parts.Conversation = &holder;

    auto& subtitles = holder.AddComponent<ConversationSubtitles>();
    SceneObject& answer = holder.CreateChild("Answer");
    // Covers 790 to 990. The line for what was heard, at 1045 with a height of 90, covers 1000 to
    // 1090, which leaves 10 between the two cards.
    PlaceAboveBottom(answer, 890.0f, {960.0f, 200.0f});
    // Card and text are on one object but are handed over separately, so the subtitles can reach
    // the image and the label each on its own.
    subtitles.AnswerCard = &Card(answer, "panel", kSubtitleCardColor);
    subtitles.Answer = &Label(answer, kAnswerFontSize, kAnswerTextColor);
    SceneObject& heard = holder.CreateChild("Heard");
    PlaceAboveBottom(heard, 1045.0f, {960.0f, 90.0f});
    subtitles.HeardCard = &Card(heard, "panel", kSubtitleCardColor);
    subtitles.Heard = &Label(heard, kHeardFontSize, kHeardTextColor);
    // In the answer's place until the answer is heard.
    SceneObject& thinking = holder.CreateChild("Thinking");
    // Centred at 890 like the answer, but only 96 high, so it covers 842 to 938, within the
    // answer's area. The subtitles get the whole object as Thinking, which is why its card isn't
    // kept.
    PlaceAboveBottom(thinking, 890.0f, {520.0f, 96.0f});
    Card(thinking, "panel", kSubtitleCardColor);
    SceneObject& wheel = thinking.CreateChild("Wheel");
    // Measured from the card's left edge: the wheel covers 28 to 88 and the text starts at 110 and
    // ends at 490, inside the card's width of 520.
    RectTransform::Place(wheel, {0.0f, 0.5f}, {0.0f, 0.5f}, {28.0f, 0.0f}, {60.0f, 60.0f});
    subtitles.ThinkingWheel = &Card(wheel, "spinner", kWhite);
    SceneObject& thinkingText = thinking.CreateChild("Label");
    RectTransform::Place(thinkingText, {0.0f, 0.5f}, {0.0f, 0.5f}, {110.0f, 0.0f}, {380.0f, 80.0f});
    subtitles.ThinkingLabel = &Label(thinkingText, kHeardFontSize, kWhite);
    subtitles.Thinking = &thinking;
    subtitles.ConversationController = turn.Conversation;
    subtitles.SpeechButton = turn.SpeechButton;
    subtitles.SpeechToText = &speechToText;
    subtitles.TextToSpeech = &textToSpeech;
    subtitles.ConfigurationManager = config.Configuration;
    // The same bubble component that the speak button uses, not a second one.
    subtitles.SpeechButtonNotification = chat.Notification;
    parts.Subtitles = &subtitles;

    auto& typing = holder.AddComponent<TypedQuestion>();
    SceneObject& input = holder.CreateChild("Input");
    // No label on the field's own object: its text is the field's (a script reads it), drawn at the
    // front-end's field size.
    RectTransform::Place(input, {0.5f, 0.0f}, {0.5f, 0.5f}, {-58.0f, 70.0f}, {820.0f, 92.0f});
    parts.Input = &input.AddComponent<InputField>();
    SceneObject& placeholder = input.CreateChild("Placeholder");
    // Anchored to the field's left edge with an inset of 20, so the hint starts at the left and
    // doesn't float in the middle.
    RectTransform::Place(placeholder, {0.0f, 0.5f}, {0.0f, 0.5f}, {20.0f, 0.0f}, {600.0f, 80.0f});
    typing.Placeholder = &Label(placeholder, kFieldFontSize, kHintColor);
    SceneObject& send = holder.CreateChild("Send");
    // Field and key are centred as a pair. The field, 820 wide around -58, covers -468 to 352; the
    // key, 96 wide around 420, covers 372 to 468. That leaves a gap of 20 and equal margins, so a
    // change to one width needs a new x for both.
    RectTransform::Place(send, {0.5f, 0.0f}, {0.5f, 0.5f}, {420.0f, 70.0f}, {96.0f, 96.0f});
    Card(send, "send", kAccentColor);
    parts.Send = &send.AddComponent<Button>();
    typing.Input = parts.Input;
    typing.Send = parts.Send;
    typing.ConversationController = turn.Conversation;
    typing.SpeechButton = turn.SpeechButton;
    typing.ConfigurationManager = config.Configuration;
    // Stored without a test, so a null wizard reaches the component as null.
    typing.Wizard = wizard;
    parts.Typing = &typing;
    return parts;
}

ChatLogParts WireChatLog(const ConfigParts& config, const ChatParts& chat, const TurnParts& turn,
                         const ConversationScreenParts& screen) {
    ChatLogParts parts;
    SceneObject& canvas = *chat.Canvas;
    // The key beside the prompt key in the upper left corner, as large as the main screen's others.
    SceneObject& key = canvas.CreateChild("ChatLogButton");
    // The left edge is 30 + 120 + 24 = 174: the margin, one key's width and a gap. The pivot is
    // the key's upper left corner, so it covers 174 to 294 across and starts 30 below the top.
    RectTransform::Place(key, {0.0f, 1.0f}, {0.0f, 1.0f}, {30.0f + kMainKeySize + 24.0f, -30.0f},
                         {kMainKeySize, kMainKeySize});
    Card(key, "chat-log", kAccentColor);
    parts.OpenButton = &key.AddComponent<Button>();

    // An opaque sky backdrop: the main screen takes no touch behind the open log.
    SceneObject& panel = canvas.CreateChild("ChatLog");
    RectTransform::Stretch(panel);
    Card(panel, "sky", kWhite);
    SceneObject& back = panel.CreateChild("Back");
    // Covers 30 to 150 in both directions from the upper left corner. The title, 90 high and
    // starting 45 down, covers 45 to 135, so both have their middle at 90. On a 1080 wide screen
    // the 640 wide title begins at 220, clear of this key.
    RectTransform::Place(back, {0.0f, 1.0f}, {0.0f, 1.0f}, {30.0f, -30.0f}, {kMainKeySize, kMainKeySize});
    Card(back, "arrow-back", kAccentColor);
    SceneObject& title = panel.CreateChild("Title");
    RectTransform::Place(title, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -45.0f}, {640.0f, 90.0f});
    SceneObject& empty = panel.CreateChild("Empty");
    RectTransform::Place(empty, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {900.0f, 300.0f});

    // Sits on the key, which stays active, and not on the panel, which is switched off below.
    auto& log = key.AddComponent<ChatLogPanel>();
    log.Panel = &panel;
    log.OpenButton = parts.OpenButton;
    log.BackButton = &back.AddComponent<Button>();
    log.Title = &Label(title, 56.0f, kTextColor);
    log.EmptyLabel = &Label(empty, 40.0f, kNoticeColor);
    log.ChatGenerator = chat.Chat;
    log.OpenAI = chat.OpenAI;
    log.ConversationController = turn.Conversation;
    log.ConfigurationManager = config.Configuration;
    // Each side needs a readable pair: dark text on the companion's white cards, white text on the
    // user's accent cards. The accent also serves as the companion's name colour, so changing it
    // affects both sides.
    log.CompanionCardColor = kWhite;
    log.UserCardColor = kAccentColor;
    log.CompanionNameColor = kAccentColor;
    log.UserNameColor = kUserNameColor;
    log.CompanionTextColor = kTextColor;
    log.UserTextColor = kWhite;
    panel.SetActive(false);
    // The panel is registered once, while hidden, and the typing component keeps the pointer, so
    // the panel must outlive its use there. The test lets a default ConversationScreenParts, whose
    // Typing is null, be passed when there is no typing field.
    if (screen.Typing != nullptr) screen.Typing->CoveredBy.push_back(&panel);
    parts.Log = &log;
    parts.Panel = &panel;
    return parts;
}

SpeechLanguageNotice& WireSpeechLanguageNotice(SceneObject& languagePage, const ConfigParts& config,
                                               SpeechToText& speechToText, SpeechRecognizerFactory& recognizers,
                                               std::function<std::string()> chosenLanguage) {
    // Between the page's options and its links.
    SceneObject& object = languagePage.CreateChild("SpeechInputNotice");
    // Hangs from the middle of the page's top edge, with the pivot on its own top edge, so it
    // covers 960 to 1220 below the top.
    RectTransform::Place(object, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -960.0f}, {940.0f, 260.0f});
    auto& notice = object.AddComponent<SpeechLanguageNotice>(recognizers);
    notice.Notice = &Label(object, 38.0f, kNoticeColor);
    notice.ConfigurationManager = config.Configuration;
    notice.SpeechToText = &speechToText;
    // Stored as a function and not as a value, so the choice can be read anew whenever it is
    // called. Whatever the function captures must live as long as the notice may call it.
    notice.ChosenLanguage = std::move(chosenLanguage);
    return notice;
}

}  // namespace companion
