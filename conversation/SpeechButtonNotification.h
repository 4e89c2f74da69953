#pragma once
// The bubble next to the speak button that tells the user, in the profile's language, why a turn
// did not work. Showing a notification sets the label's text and makes the bubble (the object this
// component sits on) visible; while visible the text pulses, growing to 1.1 times its size and back
// every 0.3 s of game time, the base font size and the numbers of the text's size tags together,
// and after SecondsBeforeDisabling the bubble hides itself with the sizes restored. One
// notification shows at a time: a request while one is visible is dropped, not queued.
//
// Size tags that are not well formed ("<size=" without a closing ">" or without a plain number)
// stay in the text untouched; the pulse then goes through the font size alone (see
// RichTextSizeTags).
//
// Threads: main thread only. Code elsewhere that wants a notification shown sets a field that its
// own frame step turns into a ShowSpeakButtonNotification call.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "conversation/NotifcationType.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class ConfigurationManager;
class RichTextLabel;

class SpeechButtonNotification : public Component {
public:
    using Messages = std::map<std::string, std::string, std::less<>>;

    // How long a notification stays visible, in seconds of game time.
    float SecondsBeforeDisabling = 3.0f;
    // Scene references: the profile's holder (for its language) and the bubble's text.
    SceneRef<companion::ConfigurationManager> ConfigurationManager;
    SceneRef<RichTextLabel> notificationText;
    // The label's font size when this component woke; the size the bubble always hides with.
    float notificationTextInitialSize = 0.0f;

    // The texts, keyed by the names of the languages.
    static const Messages _messagesKeepButtonPressed;
    static const Messages _messagesRequestTookToLongToProcess;
    static const Messages _messagesTheAppNeedsMicrofone;
    static const Messages _messagesNoMicrofone;
    static const Messages _messagesTryAgain;
    static const Messages _messagesNoSpeechRecognitionForLanguage;

    void ShowSpeakButtonNotification(NotifcationType notifcationType);

    // The text for a language, else the English one; with neither, an error line and "".
    static std::string GetLocalizedMessage(const Messages& messages, std::string_view language);
    // For each well-formed size tag of the text: where its number starts, and its value.
    static std::vector<std::size_t> GetSizePositions(std::string_view str);
    static std::vector<std::int32_t> GetSizes(std::string_view str);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    static const Messages* MessagesFor(NotifcationType notifcationType);
    Routine Scale(float scaleValue, float duration);
};

}  // namespace companion
