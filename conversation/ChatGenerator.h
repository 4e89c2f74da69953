#pragma once
// ChatGenerator turns one recognised question into the ChatRequest the backend answers, and keeps
// the conversation history that goes with every request.
//
// Prompts: at each configuration or profile event, once both are ready, it builds the main system
// prompt (the language's description with the names filled in and the date line appended) and the
// feelings prompt, from the chat configuration of the profile language. Names typed by the user are
// inserted so that they always read literally: the description is later used as a composite format
// string, and a brace in a name must never act as a format item.
// Requests: the history pairs, the dated system message, then the question; a separate two-message
// feelings chat; the player's name and a colon as the one stop sequence.
// History: each answer adds one pair (the answer cut to its leading sentences, about 15 words), at
// most NumberOfSavedQuestions pairs are kept, and an answer that speaks "As an AI" leaves no trace.
// A change of language or quoted character starts a new history, as does the delete-data button.
// Storage: the history is stored under "previousChats" when the app loses or gains focus or is
// paused or resumed (at most once per 10 seconds of real time), and always when it is cleared or
// the app quits, so neither a deletion nor the last turns are lost. It is loaded when the component
// wakes; a stored value that cannot be read starts an empty history with one error line.
//
// Threads: Awake, Setup, the clear, the saves and the load run on the main thread.
// GenerateNewChatQuestion and OnOpenAiResponse run on the conversation turn's thread, usually a
// worker; the history, the last question and the prompts are guarded by one mutex, so a turn may
// add a pair while the main thread clears or saves. ReplaceChatPatterns and the read accessors may
// be called from any thread. LocalNow is set before the first frame and only called afterwards.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "conversation/ChatData.h"
#include "conversation/ChatMessage.h"
#include "conversation/ChatMessagePair.h"
#include "conversation/ChatRequest.h"
#include "conversation/ResponseFeeling.h"
#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"
#include "platform/text/DateTime.h"

namespace companion {

class Button;
class ConfigurationManager;
struct ChatConfiguration;
class Settings;

// Whether a save waits out the spacing since the previous write.
enum class SaveMode { Spaced, Always };

// How a name goes into a text: as it is, or with its braces doubled for a composite format string.
enum class NameInsertion { AsTyped, FormatSafe };

class ChatGenerator : public Component {
public:
    using ChatData = companion::ChatData;
    using ChatMessagePair = companion::ChatMessagePair;

    static constexpr std::string_view PreviousChatsKey = "previousChats";
    static constexpr float SaveSpacingSeconds = 10.0f;
    // An answer is kept up to the end of the sentence in which its word count passes this.
    static constexpr int WordBudget = 15;

    explicit ChatGenerator(Settings& settings);

    SceneRef<ConfigurationManager> Configuration;
    // The button that deletes the user's data; a click also clears the history.
    SceneRef<Button> DeletePlayerData;
    // The device's local date and time, for the date line; tests fix it.
    std::function<DateTime()> LocalNow = [] { return DateTime::Now(); };

    // Builds the request for one question and remembers the question for its answer. Throws
    // std::logic_error before the prompts have been built, and FormatError when the configured
    // description is not a valid format string; nothing is remembered then.
    ChatRequest GenerateNewChatQuestion(const std::string& userQuestion);
    // Records the answer to the last question in the history.
    void OnOpenAiResponse(const std::string& completedText);
    // The text with "{PlayerName}", "{QuotedCharacter}" and "{BotName}" replaced by the profile's
    // names, in one pass: an inserted name is never searched for patterns itself.
    std::string ReplaceChatPatterns(std::string_view str, NameInsertion insertion = NameInsertion::AsTyped) const;

    // Builds the prompts when both the configuration and the profile are ready, starting a new
    // history first when the language or the localized quoted character has changed. A feelings
    // question that is not a valid format string throws FormatError after the two system messages
    // have been replaced; the feelings template keeps its previous value.
    void Setup();
    void ClearPreviossChats();
    void SavePreviousChats(SaveMode mode = SaveMode::Spaced);
    void LoadPrevoiusChats();

    // The feeling names of the enumeration in number order, joined by ", " and ended with ".".
    template <class Feeling>
    static std::string GetEnumValuesString();
    // The answer's leading sentences up to the end of the one in which the word count exceeds
    // WordBudget; the whole answer when it has no more words than that, or when it is not well-formed
    // UTF-8.
    static std::string TrimCompletedPhrase(std::string_view phrase);

    // Copies of the guarded state, for the composition root and tests.
    ChatData PreviousChats() const;
    ChatMessage LastUserQuestion() const;
    // Seconds of real time since start-up of the last write to the settings store; 0 before one.
    float LastTimeQuestionsWereSaved() const { return lastTimeQuestionsWereSaved; }

protected:
    void Awake() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    void BuildBotStarupPromptSequesce();
    void BuildBotStarupPromptSequesce(const ChatConfiguration& configuration, std::string_view dateLine,
                                      std::string_view feelingQuestion, const std::string& feelingsList);
    // Setup as an event handler: a failure is logged, so that the other subscribers of the event
    // still run.
    void SetupFromEvent();

    Settings& settings_;
    Subscription botConfigurationChangedSubscription_;
    Subscription configurationReadySubscription_;
    Subscription deleteClickSubscription_;

    mutable std::mutex mutex_;
    std::optional<ChatMessage> _systemMessage;          // guarded by mutex_
    std::optional<ChatMessage> _systemMessageFeelings;  // guarded by mutex_
    std::string _feelingsTemplate;                      // guarded by mutex_
    std::string _userQuestionSufix;                     // guarded by mutex_
    ChatData previousChats;                             // guarded by mutex_
    ChatMessage lastUserQuestion;                       // guarded by mutex_
    std::string _previousQuotedCharacter;               // guarded by mutex_
    // Main thread only.
    float lastTimeQuestionsWereSaved = 0.0f;
};

template <class Feeling>
std::string ChatGenerator::GetEnumValuesString() {
    std::string list;
    for (std::string_view name : FeelingNames<Feeling>()) {
        list += name;
        list += ", ";
    }
    list.replace(list.size() - 2, 2, ".");
    return list;
}

}  // namespace companion
