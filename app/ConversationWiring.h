#pragma once
// Wires the conversation in two steps, because the speech components sit between them: WireChat
// makes the chat (generator, backend client, the delete-data button) and the speak button's canvas
// (button, labels, notification bubble); WireTurn, once speech exists, makes the conversation
// controller and the speak-button component and connects the turn.
//
// Threads: main thread only, before the scene loads.

namespace companion {

class Button;
class ChatGenerator;
class ConversationController;
class HttpClient;
class Image;
class OpenAI;
class RichTextLabel;
class Scene;
class SceneObject;
class Settings;
class SpeechButton;
class SpeechButtonNotification;
class SpeechToText;
class TextToSpeech;
struct ConfigParts;

struct ChatParts {
    // The main screen's UI root.
    SceneObject* Canvas = nullptr;
    ChatGenerator* Chat = nullptr;
    companion::OpenAI* OpenAI = nullptr;
    Button* DeletePlayerData = nullptr;
    Button* SpeakButton = nullptr;
    Image* SpeakButtonImage = nullptr;
    RichTextLabel* RecordingLabel = nullptr;
    RichTextLabel* ProcessingLabel = nullptr;
    SpeechButtonNotification* Notification = nullptr;
};

struct TurnParts {
    ConversationController* Conversation = nullptr;
    companion::SpeechButton* SpeechButton = nullptr;
};

// deletePlayerData is the wizard's "Delete Account" button, which the chat generator listens to.
ChatParts WireChat(Scene& scene, HttpClient& http, Settings& settings, const ConfigParts& config,
                   Button& deletePlayerData);
TurnParts WireTurn(Scene& scene, const ConfigParts& config, const ChatParts& chat, SpeechToText& speechToText,
                   TextToSpeech& textToSpeech);

}  // namespace companion
