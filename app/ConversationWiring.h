#pragma once
// Wires the conversation in steps, because the speech components sit between them: WireChat
// makes the chat (generator, backend client, the delete-data button) and the speak button's canvas
// (button, labels, notification bubble); WireTurn, once speech exists, makes the conversation
// controller and the speak-button component and connects the turn. The conversation's screen
// follows: WireConversationScreen makes the subtitles and the typing field (under the panels the
// later subsystems put on the canvas, such as the welcome card), WireChatLog the chat log's key and
// panel (over every panel of the main screen, so it is made last), and WireSpeechLanguageNotice the
// speech-input notice of the wizard's language page. Stable paths, for ui-scripts and tests:
//
//   Canvas/SpeakButton, Canvas/RecordingLabel, Canvas/ProcessingLabel, Canvas/SpeechButtonNotification
//   Canvas/Conversation                 the subtitles' and the typed question's components
//   Canvas/Conversation/Heard           what was heard (or typed), or that nothing was heard
//   Canvas/Conversation/Answer          what the companion says, as it is spoken
//   Canvas/Conversation/Thinking        the thinking indicator (its Wheel and Label)
//   Canvas/Conversation/Input           the typing field (its Placeholder), Canvas/Conversation/Send
//   Canvas/ChatLogButton                the chat log's key (the ChatLogPanel component sits on it)
//   Canvas/ChatLog                      the panel, hidden until opened: Title, Back, Empty, Row1 ... RowN
//   BotConfigurationMenu/LanguagePage/SpeechInputNotice
//
// Threads: main thread only, before the scene loads.

#include <functional>
#include <string>

namespace companion {

class Button;
class ChatGenerator;
class ChatLogPanel;
class ConversationSubtitles;
class InputField;
class SetupMenu;
class SpeechLanguageNotice;
class SpeechRecognizerFactory;
class TypedQuestion;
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

struct ConversationScreenParts {
    SceneObject* Conversation = nullptr;
    ConversationSubtitles* Subtitles = nullptr;
    companion::TypedQuestion* Typing = nullptr;
    InputField* Input = nullptr;
    Button* Send = nullptr;
};

struct ChatLogParts {
    ChatLogPanel* Log = nullptr;
    SceneObject* Panel = nullptr;
    Button* OpenButton = nullptr;
};

// deletePlayerData is the wizard's "Delete Account" button, which the chat generator listens to.
ChatParts WireChat(Scene& scene, HttpClient& http, Settings& settings, const ConfigParts& config,
                   Button& deletePlayerData);
TurnParts WireTurn(Scene& scene, const ConfigParts& config, const ChatParts& chat, SpeechToText& speechToText,
                   TextToSpeech& textToSpeech);
// The wizard (which may be null) keeps Return from sending while it covers the main screen.
ConversationScreenParts WireConversationScreen(const ConfigParts& config, const ChatParts& chat, const TurnParts& turn,
                                               SpeechToText& speechToText, TextToSpeech& textToSpeech,
                                               SetupMenu* wizard);
// The typing field takes no Return while the panel covers it.
ChatLogParts WireChatLog(const ConfigParts& config, const ChatParts& chat, const TurnParts& turn,
                         const ConversationScreenParts& screen);
// On the language page, under its options; `chosenLanguage` reads the page's choice (a Languages
// name).
SpeechLanguageNotice& WireSpeechLanguageNotice(SceneObject& languagePage, const ConfigParts& config,
                                               SpeechToText& speechToText, SpeechRecognizerFactory& recognizers,
                                               std::function<std::string()> chosenLanguage);

}  // namespace companion
