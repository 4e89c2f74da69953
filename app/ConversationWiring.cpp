#include "app/ConversationWiring.h"

#include "app/ConfigWiring.h"
#include "app/InterfacePalette.h"
#include "config/CheckInternetConnectionService.h"
#include "config/ConfigurationManager.h"
#include "config/UserAutheticationService.h"
#include "conversation/ChatGenerator.h"
#include "conversation/ConversationController.h"
#include "conversation/OpenAI.h"
#include "conversation/SpeechButton.h"
#include "conversation/SpeechButtonNotification.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"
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

// Laid out from the bottom centre of the reference screen (1080 x 1920): the speak button, the
// state label above it and the notification bubble above that, over the companion's feet.
RectTransform& PlaceAboveBottom(SceneObject& object, float centreY, Vector2 size) {
    auto& rect = object.AddComponent<RectTransform>();
    rect.anchor = {0.5f, 0.0f};
    rect.pivot = {0.5f, 0.5f};
    rect.anchoredPosition = {0.0f, centreY};
    rect.size = size;
    return rect;
}

}  // namespace

ChatParts WireChat(Scene& scene, HttpClient& http, Settings& settings, const ConfigParts& config,
                   Button& deletePlayerData) {
    ChatParts parts;
    parts.DeletePlayerData = &deletePlayerData;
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
    canvas.AddComponent<RectTransform>().stretch = true;
    parts.Canvas = &canvas;
    SceneObject& speakButtonObject = canvas.CreateChild("SpeakButton");
    PlaceAboveBottom(speakButtonObject, 260.0f, {300.0f, 300.0f});
    parts.SpeakButton = &speakButtonObject.AddComponent<Button>();
    parts.SpeakButtonImage = &speakButtonObject.AddComponent<Image>();
    parts.SpeakButtonImage->sprite = "speak-button";
    parts.SpeakButtonImage->color = kIdleColor;
    SceneObject& recording = canvas.CreateChild("RecordingLabel");
    PlaceAboveBottom(recording, 465.0f, {900.0f, 80.0f});
    parts.RecordingLabel = &recording.AddComponent<RichTextLabel>();
    SceneObject& processing = canvas.CreateChild("ProcessingLabel");
    PlaceAboveBottom(processing, 465.0f, {900.0f, 80.0f});
    parts.ProcessingLabel = &processing.AddComponent<RichTextLabel>();
    for (RichTextLabel* label : {parts.RecordingLabel, parts.ProcessingLabel}) {
        label->fontSize = kLabelFontSize;
        label->color = kTextColor;
        label->GetObject().SetActive(false);
    }
    SceneObject& bubble = canvas.CreateChild("SpeechButtonNotification");
    PlaceAboveBottom(bubble, 640.0f, {960.0f, 200.0f});
    auto& bubbleCard = bubble.AddComponent<Image>();
    bubbleCard.sprite = "panel";
    bubbleCard.color = kBubbleColor;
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
    parts.Conversation = &conversation.AddComponent<ConversationController>();
    parts.SpeechButton = &conversation.AddComponent<companion::SpeechButton>();
    companion::SpeechButton& button = *parts.SpeechButton;
    button.SpeakButton = chat.SpeakButton;
    button.BtnColorTargets = {chat.SpeakButtonImage};
    button.SpeechButtonNotification = chat.Notification;
    button.ConversationController = parts.Conversation;
    button.ConfigurationManager = config.Configuration;
    button.RecordingLabel = chat.RecordingLabel;
    button.ProcessingLabel = chat.ProcessingLabel;
    button.DefaultColor = kIdleColor;
    button.RecordingColor = kListeningColor;
    button.ProcessingColor = kProcessingColor;
    speechToText.IsSpeechButtonPressed = [pressed = parts.SpeechButton] { return pressed->IsButtonPressed(); };
    parts.Conversation->SpeechButton = parts.SpeechButton;
    parts.Conversation->SpeechToText = &speechToText;
    parts.Conversation->OpenAI = chat.OpenAI;
    parts.Conversation->TextToSpeech = &textToSpeech;
    return parts;
}

}  // namespace companion
