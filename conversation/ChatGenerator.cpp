/*
 * Keeps the chat history and turns it, together with the profile and the backend's prompt texts,
 * into the messages of each chat request. Setup builds the prompts once profile and configuration
 * are both there; GenerateNewChatQuestion then assembles a turn and remembers its question, and
 * OnOpenAiResponse pairs that question with the answer. The history is loaded in Awake and written
 * back on focus, pause, quit and clear. mutex_ guards the history, the last question and the built
 * prompts, while setup, clearing, saving and loading assert the main thread.
 */
#include "conversation/ChatGenerator.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "config/ConfigurationManager.h"
#include "config/Languages.h"
#include "conversation/CharRoles.h"
#include "platform/async/MainThread.h"
#include "platform/engine/Bind.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Button.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/regex/Regex.h"
#include "platform/text/TextFormat.h"
#include "platform/text/Utf8Decoder.h"

namespace companion {

namespace {

constexpr std::string_view kQuotesPattern = "{QuotesDescriotion}";
// Answers in which the model steps out of its role; they are spoken but never become history.
constexpr std::string_view kOutOfRoleMarker = "As an AI";

// The pattern is only a view, so the text behind it must outlive the substitution; string literals
// do. The value is owned.
struct Substitution {
    std::string_view pattern;
    std::string value;
};

// Replaces every pattern in one left-to-right pass over the original text, so that a value that
// happens to contain a pattern (a player named "{BotName}") is inserted literally and never
// rewritten by a later replacement.
template <std::size_t N>
std::string ReplaceAll(std::string_view text, const std::array<Substitution, N>& substitutions) {
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t brace = text.find('{', position);
        if (brace == std::string_view::npos) {
            break;
        }
        out.append(text.substr(position, brace - position));
        const std::string_view rest = text.substr(brace);
        const auto match = std::find_if(substitutions.begin(), substitutions.end(),
                                        [&](const Substitution& s) { return rest.starts_with(s.pattern); });
        // A brace that starts no known pattern is copied as it is, and the search resumes one
        // character later, so format placeholders such as "{0}" survive. With BotName "Max", "Hi
        // {BotName}{0}" first gives "Hi ", then "Max", then the untouched "{0}".
        if (match != substitutions.end()) {
            out += match->value;
            position = brace + match->pattern.size();
        } else {
            out += '{';
            position = brace + 1;
        }
    }
    // Adds what follows the last brace handled: the whole text when it has no brace, nothing when
    // it ends in a pattern.
    out.append(text.substr(std::min(position, text.size())));
    return out;
}

// Bytes of multi-byte UTF-8 characters pass through unchanged, and unlike std::tolower the result
// does not depend on the locale.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The marker is ASCII, so folding ASCII letters finds it in any letter case.
bool ContainsIgnoringCase(std::string_view text, std::string_view needle) {
    const auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                   [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
    return found != text.end();
}

// The lookbehind leaves the punctuation with its sentence and consumes only the white space after
// it. A full stop with no space behind it, as in "3.5", does not split. The pattern is compiled
// once, on first use.
const Regex& SentenceEnd() {
    static const Regex regex(R"((?<=[\.!\?])\s+)");
    return regex;
}

// Counts the changes from separator to word, so runs of separators count once and empty text gives
// 0. Only space, carriage return and line feed separate: "Hi  there\nyou" is 3 words, while a tab
// joins its neighbours into one.
int CountWords(std::string_view sentence) {
    int words = 0;
    bool inWord = false;
    for (char c : sentence) {
        const bool separator = c == ' ' || c == '\r' || c == '\n';
        if (!separator && !inWord) {
            ++words;
        }
        inWord = !separator;
    }
    return words;
}

// Makes an absent field and an empty one the same, which is enough for prompt texts and for
// comparing languages.
std::string ProfileText(const std::optional<std::string>& field) { return field.value_or(std::string()); }

}  // namespace

ChatGenerator::ChatGenerator(Settings& settings) : settings_(settings) {}

// The stored history is loaded before the subscriptions, because Setup compares its language and
// quoted character with the profile to decide whether the conversation goes on. Profile and
// configuration may arrive in either order, so both events lead to the same handler.
void ChatGenerator::Awake() {
    LoadPrevoiusChats();
    if (Configuration != nullptr) {
        botConfigurationChangedSubscription_ =
            Configuration->OnBotConfigurationChangedEvent.Subscribe(Bind(this, &ChatGenerator::SetupFromEvent));
        configurationReadySubscription_ =
            Configuration->OnApplicationServerConfigurationReady.Subscribe(Bind(this, &ChatGenerator::SetupFromEvent));
    }
    if (DeletePlayerData != nullptr) {
        deleteClickSubscription_ = DeletePlayerData->onClick.Subscribe(Bind(this, &ChatGenerator::ClearPreviossChats));
    }
}

// The flag is ignored: gaining and losing focus both save, and the spacing keeps notifications in
// quick succession from writing each time.
void ChatGenerator::OnApplicationFocus(bool /*focused*/) { SavePreviousChats(SaveMode::Spaced); }

// A paused mobile app can be ended without a quit notification, so the history is saved here too.
void ChatGenerator::OnApplicationPause(bool /*paused*/) { SavePreviousChats(SaveMode::Spaced); }

void ChatGenerator::OnApplicationQuit() {
    // The last chance to keep the latest turns: no spacing.
    SavePreviousChats(SaveMode::Always);
}

// Setup lets exceptions out, for example when a backend text is not a valid format string. They
// end here in the log instead of reaching whoever raised the event.
void ChatGenerator::SetupFromEvent() {
    try {
        Setup();
    } catch (const std::exception& error) {
        Log::Error(std::string("ChatGenerator Setup failed: ") + error.what());
    }
}

void ChatGenerator::Setup() {
    COMPANION_ASSERT_MAIN_THREAD();
    if (Configuration == nullptr || !Configuration->ApplicationServerConfigurationReady() ||
        !Configuration->BotConfigurationReady()) {
        return;
    }
    const auto profile = Configuration->PlayerBotConfiguration();
    if (!profile || !Configuration->ApplicationServerConfiguration()) {
        // The profile was deleted and no new one has been set yet; the next set runs Setup again.
        return;
    }
    const std::string language = ProfileText(profile->Language);
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        // The names are compared as stored, not through LanguageFromName: a history in "English"
        // and a profile in "Español" differ, and so do "English" and an absent language, which
        // reads as empty.
        changed = previousChats.language != language || profile->QuotedCharacter_loc != _previousQuotedCharacter;
    }
    if (changed) {
        // Called with the lock released, because ClearPreviossChats takes the same mutex. It also
        // takes over the profile's language, so the next Setup with this profile finds no change.
        ClearPreviossChats();
    }
    {
        std::lock_guard lock(mutex_);
        _previousQuotedCharacter = profile->QuotedCharacter_loc;
    }
    BuildBotStarupPromptSequesce();
}

// Needs a profile and a configuration, which Setup has checked before calling. The local shared
// pointer keeps the configuration alive while references into its texts are passed on.
void ChatGenerator::BuildBotStarupPromptSequesce() {
    const auto profile = Configuration->PlayerBotConfiguration();
    const auto configuration = Configuration->ApplicationServerConfiguration();
    const ChatConfigurations& chats = configuration->ChatConfigurations;
    switch (LanguageFromName(profile->Language)) {
        case Languages::Română:
            // The {0} stays in the prompt until GenerateNewChatQuestion fills in the current time,
            // so each turn carries a fresh date without rebuilding the prompts.
            BuildBotStarupPromptSequesce(chats.ChatConfiguration_Ro, " Data curenta:{0}",
                                         chats.ChatConfiguration_Ro.FeelingQuestion,
                                         GetEnumValuesString<ResponseFeeling_Ro>());
            return;
        case Languages::Español:
            BuildBotStarupPromptSequesce(chats.ChatConfiguration_Sp, " Fecha actual:{0}",
                                         chats.ChatConfiguration_Sp.FeelingQuestion,
                                         GetEnumValuesString<ResponseFeeling_Sp>());
            return;
        case Languages::English:
            break;
    }
    BuildBotStarupPromptSequesce(chats.ChatConfiguration, " Current date:{0}", chats.ChatConfiguration.FeelingQuestion,
                                 GetEnumValuesString<ResponseFeeling>());
}

void ChatGenerator::BuildBotStarupPromptSequesce(const ChatConfiguration& configuration, std::string_view dateLine,
                                                 std::string_view feelingQuestion, const std::string& feelingsList) {
    const auto profile = Configuration->PlayerBotConfiguration();
    // Both stay empty when no celebrity is quoted. The quotes pattern then vanishes from the
    // description, and a suffix left from an earlier profile is overwritten.
    std::string quoteText;
    std::string suffix;
    const bool quoted = profile->QuotedCharacter_loc != "None" && profile->QuotedCharacter != "No Custumization";
    if (quoted) {
        // The quote text becomes part of the description, which is formatted later, so the names
        // in it are escaped. The suffix is never formatted; escaping there would show up in the
        // message.
        quoteText = ReplaceChatPatterns(configuration.QuotesDescriotion, NameInsertion::FormatSafe);
        suffix = ReplaceChatPatterns(configuration.UserQuestionSufix, NameInsertion::AsTyped);
    }

    // The quote text takes part in the same single pass as the names, so a name holding
    // "{QuotesDescriotion}" stays a name.
    const std::array<Substitution, 4> substitutions{{
        {"{PlayerName}", TextFormat::Escape(ProfileText(profile->PlayerName))},
        {"{QuotedCharacter}", TextFormat::Escape(profile->QuotedCharacter_loc)},
        {"{BotName}", TextFormat::Escape(ProfileText(profile->BotName))},
        {kQuotesPattern, std::move(quoteText)},
    }};
    // The names are escaped but the configured text is not, so its own format items still work
    // while a brace in a name cannot be taken for one.
    std::string description = ReplaceAll(configuration.BotDescription, substitutions);
    description += dateLine;

    {
        // The values are built before the lock is taken, and the three are replaced together, so a
        // reader on another thread cannot combine the old description with the new suffix.
        std::lock_guard lock(mutex_);
        _userQuestionSufix = std::move(suffix);
        _systemMessage = ChatMessage{std::move(description), configuration.BotDescryptionMessageRole};
        _systemMessageFeelings =
            ChatMessage{configuration.FeelingSystem, std::string(CharRolesName(CharRoles::system))};
    }
    // Formatted last: a backend text that is not a valid format string leaves the template as it was.
    std::string feelingsTemplate = TextFormat::Format(feelingQuestion, feelingsList);
    std::lock_guard lock(mutex_);
    _feelingsTemplate = std::move(feelingsTemplate);
}

// FormatSafe is for text that passes through TextFormat::Format afterwards, AsTyped for text sent
// as it is. Without a profile the patterns are replaced by empty text.
std::string ChatGenerator::ReplaceChatPatterns(std::string_view str, NameInsertion insertion) const {
    const auto profile = Configuration != nullptr ? Configuration->PlayerBotConfiguration() : nullptr;
    std::string playerName = profile ? ProfileText(profile->PlayerName) : std::string();
    std::string quotedCharacter = profile ? profile->QuotedCharacter_loc : std::string();
    std::string botName = profile ? ProfileText(profile->BotName) : std::string();
    if (insertion == NameInsertion::FormatSafe) {
        playerName = TextFormat::Escape(playerName);
        quotedCharacter = TextFormat::Escape(quotedCharacter);
        botName = TextFormat::Escape(botName);
    }
    const std::array<Substitution, 3> substitutions{{
        {"{PlayerName}", std::move(playerName)},
        {"{QuotedCharacter}", std::move(quotedCharacter)},
        {"{BotName}", std::move(botName)},
    }};
    return ReplaceAll(str, substitutions);
}

// Builds two independent message lists: the conversation itself and a two-message request about
// feelings. Throws std::logic_error until the prompts have been built.
ChatRequest ChatGenerator::GenerateNewChatQuestion(const std::string& userQuestion) {
    const auto profile = Configuration != nullptr ? Configuration->PlayerBotConfiguration() : nullptr;
    const std::string playerName = profile ? ProfileText(profile->PlayerName) : std::string();

    ChatRequest request;
    ChatMessage systemMessage;
    ChatMessage feelingsSystem;
    std::string feelingsTemplate;
    std::string suffix;
    {
        // Everything shared is copied under one lock, so history and prompts belong to the same
        // moment; formatting and assembly then run without holding it.
        std::lock_guard lock(mutex_);
        if (!_systemMessage || !_systemMessageFeelings) {
            throw std::logic_error(
                "GenerateNewChatQuestion: the prompts are not built yet (the configuration or the profile is not "
                "ready)");
        }
        systemMessage = *_systemMessage;
        feelingsSystem = *_systemMessageFeelings;
        feelingsTemplate = _feelingsTemplate;
        suffix = _userQuestionSufix;
        // Two messages per remembered pair, plus the description and the new question: 3 pairs
        // give 8.
        request.chatMessages.reserve(previousChats.chatMessagePairs.size() * 2 + 2);
        for (const ChatMessagePair& pair : previousChats.chatMessagePairs) {
            request.chatMessages.push_back(pair.Question);
            request.chatMessages.push_back(pair.Answer);
        }
    }

    // The only place the description is formatted: a configured text with a stray brace fails here,
    // before anything of the turn is remembered.
    systemMessage.content = TextFormat::Format(systemMessage.content, LocalNow().ToString(DateTime::DefaultPattern));
    // The description goes after the history, directly before the new question.
    request.chatMessages.push_back(std::move(systemMessage));

    ChatMessage question{playerName + ": " + userQuestion, std::string(CharRolesName(CharRoles::user))};
    // Only the sent copy carries the suffix. For player "Ana" asking "Who are you", "Ana: Who are
    // you" is remembered and "Ana: Who are you. " plus the suffix is sent, so the suffix does not
    // pile up in the history.
    request.chatMessages.push_back(ChatMessage{question.content + ". " + suffix, question.role});
    {
        std::lock_guard lock(mutex_);
        lastUserQuestion = std::move(question);
    }

    // The same name prefix that opens the player's messages, here as a stop text, so that the
    // model does not go on to write the player's next line.
    request.stop = {playerName + ":"};
    request.quotedName = profile ? profile->QuotedCharacter_loc : std::string();
    request.FeelingsChats.reserve(2);
    request.FeelingsChats.push_back(std::move(feelingsSystem));
    // The question is appended after formatting, so braces typed by the user are harmless here.
    // The player's name is left out of this message.
    request.FeelingsChats.push_back(
        ChatMessage{std::move(feelingsTemplate) + userQuestion, std::string(CharRolesName(CharRoles::user))});
    return request;
}

// Pairs the answer with the question remembered last, so it must run before the next
// GenerateNewChatQuestion. An out-of-role answer leaves the history as it was, and its question is
// not kept either. Nothing is written to the settings store here.
void ChatGenerator::OnOpenAiResponse(const std::string& completedText) {
    if (ContainsIgnoringCase(completedText, kOutOfRoleMarker)) {
        return;
    }
    ChatMessage answer{TrimCompletedPhrase(completedText), std::string(CharRolesName(CharRoles::assistant))};
    const auto configuration = Configuration != nullptr ? Configuration->ApplicationServerConfiguration() : nullptr;
    const std::int32_t limit = configuration ? configuration->AplicationSettings.NumberOfSavedQuestions : 0;

    std::lock_guard lock(mutex_);
    auto& pairs = previousChats.chatMessagePairs;
    pairs.push_back(ChatMessagePair{lastUserQuestion, std::move(answer)});
    // The oldest pairs go first: with a limit of 10, the 11th pair pushes out one. A limit of zero
    // or less, or no configuration, keeps nothing, not even the pair just added.
    const std::size_t keep = limit > 0 ? static_cast<std::size_t>(limit) : 0;
    if (pairs.size() > keep) {
        pairs.erase(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(pairs.size() - keep));
    }
}

// Cuts only at the end of a sentence: the sentence that takes the count over WordBudget is still
// kept whole, and what follows is dropped. The result can therefore be longer than the budget.
std::string ChatGenerator::TrimCompletedPhrase(std::string_view phrase) {
    // The sentence pattern cannot run over broken UTF-8; such text is kept whole, as broken text is
    // never trimmed.
    for (std::size_t at = 0; at < phrase.size();) {
        const Utf8Decoder::Step step = Utf8Decoder::Next(phrase, at);
        if (step.codePoint == Utf8Decoder::Invalid) return std::string(phrase);
        at += step.length;
    }
    int words = 0;
    for (std::string_view sentence : SentenceEnd().Split(phrase)) {
        words += CountWords(sentence);
        if (words > WordBudget) {
            // The pieces are views into phrase, so the pointer difference is the sentence's end
            // offset in it. With a budget of 5, "One two three. Four five six. Seven." counts 3,
            // then 6, and is cut after "six.".
            const auto end = static_cast<std::size_t>(sentence.data() + sentence.size() - phrase.data());
            return std::string(phrase.substr(0, end));
        }
    }
    return std::string(phrase);
}

// Empties the history and marks it with the current profile's language and quoted character.
// Without a profile both marks become empty, so a later profile that has either counts as a
// change. The built prompts stay in place.
void ChatGenerator::ClearPreviossChats() {
    COMPANION_ASSERT_MAIN_THREAD();
    const auto profile = Configuration != nullptr ? Configuration->PlayerBotConfiguration() : nullptr;
    {
        std::lock_guard lock(mutex_);
        previousChats.chatMessagePairs.clear();
        previousChats.language = profile ? ProfileText(profile->Language) : std::string();
        _previousQuotedCharacter = profile ? profile->QuotedCharacter_loc : std::string();
    }
    // A clear is what the user asked to delete: it never waits out the spacing, or the deleted
    // conversation would stay in the store.
    SavePreviousChats(SaveMode::Always);
}

void ChatGenerator::SavePreviousChats(SaveMode mode) {
    COMPANION_ASSERT_MAIN_THREAD();
    const auto now = static_cast<float>(GetTime().RealtimeSinceStartup());
    if (mode == SaveMode::Spaced && now - lastTimeQuestionsWereSaved < SaveSpacingSeconds) {
        return;
    }
    try {
        // PreviousChats takes the lock and returns a copy, so neither the JSON writing nor the
        // store access holds up other threads.
        const std::string text = Json::Write(PreviousChats());
        settings_.SetString(PreviousChatsKey, text);
        // Reached only when the write succeeded, so a failed save does not start a new spacing
        // period.
        lastTimeQuestionsWereSaved = now;
    } catch (const std::exception& error) {
        // The history stays in memory and the next save tries again.
        Log::Error(std::string("SavePreviousChats failed: ") + error.what());
    }
}

void ChatGenerator::LoadPrevoiusChats() {
    COMPANION_ASSERT_MAIN_THREAD();
    const std::string text = settings_.GetString(PreviousChatsKey);
    // Nothing stored, as on a first start: the default history stays.
    if (text.empty()) {
        return;
    }
    try {
        // Parsed into a local first, so unreadable text leaves the current history untouched. The
        // quoted character is copied out before the move, which may empty it.
        ChatData stored = Json::Read<ChatData>(text);
        std::lock_guard lock(mutex_);
        _previousQuotedCharacter = stored.quotedCharacter;
        previousChats = std::move(stored);
    } catch (const std::exception& error) {
        Log::Error(std::string("LoadPrevoiusChats: the stored \"previousChats\" cannot be read, starting with an "
                               "empty history: ") +
                   error.what());
    }
}

// The current quoted character lives in _previousQuotedCharacter; the field inside previousChats
// can be out of date, so the copy is given the current one before it is stored or handed out.
ChatData ChatGenerator::PreviousChats() const {
    std::lock_guard lock(mutex_);
    ChatData copy = previousChats;
    copy.quotedCharacter = _previousQuotedCharacter;
    return copy;
}

// Returned by value, since a reference would be read after the lock is released.
ChatMessage ChatGenerator::LastUserQuestion() const {
    std::lock_guard lock(mutex_);
    return lastUserQuestion;
}

}  // namespace companion
