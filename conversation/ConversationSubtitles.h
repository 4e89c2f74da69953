#pragma once
// The conversation as subtitles on the main screen, so that a misheard question explains an odd
// answer. Two lines, each a label on a translucent card:
// - Heard: while the speak button is held, the text as it is being recognised (the recognizer's
//   settled phrases and its current hypothesis); once the question is asked (recognised or typed),
//   the question itself. A press that ends with nothing heard shows NothingHeard there instead (not
//   when the notification bubble already says why the press failed, nor for a press released too
//   soon, which the bubble tells about).
// - Answer: whatever the companion says (an answer or a scripted line), from the moment its voice
//   starts, shown as it is spoken: the words already said in full, the rest faint, in step with the
//   line's length.
// Between the end of a press (or the sending of a typed question) and the first audio of the
// answer, the thinking indicator shows in the answer's place, its wheel turning. Once the
// companion has finished speaking (or a turn ended without an answer), both lines stay for
// HoldSeconds and then fade out over FadeSeconds; a new press or question clears them at once.
// The lines lie above the notification bubble and the speak button, so they never cover either.
//
// It reaches the turn only through the events of the speak button, the recognizer, the
// conversation controller and the voice, and the recognizer's read-only text.
//
// Threads: the frame step and the speak button's and the voice's events run on the main thread.
// The recognizer's completion and the controller's events arrive on the turn's threads: their
// handlers only store the question (under a mutex) or set a flag, which the frame step applies.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "conversation/ScreenTexts.h"
#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"
#include "platform/engine/ui/Color.h"

namespace companion {

class ConfigurationManager;
class ConversationController;
class Image;
class RichTextLabel;
class SceneObject;
class SpeechButton;
class SpeechButtonNotification;
class SpeechToText;
class TextToSpeech;

class ConversationSubtitles : public Component {
public:
    using Messages = ScreenTexts::Messages;

    // How long the lines stay after the companion stopped speaking, and how long they then fade, in
    // seconds of unscaled time.
    static constexpr double HoldSeconds = 6.0;
    static constexpr double FadeSeconds = 1.0;
    // How long the nothing-heard line stays before it fades.
    static constexpr double NothingHeardSeconds = 4.0;
    // How fast the thinking wheel turns, in degrees per second.
    static constexpr float WheelDegreesPerSecond = 240.0f;
    // The alpha of the words of the answer not yet spoken.
    static constexpr float UnspokenAlpha = 0.4f;

    // Scene references.
    SceneRef<companion::ConversationController> ConversationController;
    SceneRef<companion::SpeechButton> SpeechButton;
    SceneRef<companion::SpeechToText> SpeechToText;
    SceneRef<companion::TextToSpeech> TextToSpeech;
    SceneRef<companion::ConfigurationManager> ConfigurationManager;
    SceneRef<companion::SpeechButtonNotification> SpeechButtonNotification;
    // Each line is a label with its card on one object, shown only while the line has text.
    SceneRef<RichTextLabel> Heard;
    SceneRef<Image> HeardCard;
    SceneRef<RichTextLabel> Answer;
    SceneRef<Image> AnswerCard;
    // The thinking indicator: its object, its turning wheel and its label.
    SceneRef<SceneObject> Thinking;
    SceneRef<Image> ThinkingWheel;
    SceneRef<RichTextLabel> ThinkingLabel;

    // The texts, keyed by the names of the languages.
    static const Messages _nothingHeardMessages;
    static const Messages _thinkingMessages;

    // The line as the answer label shows it once `fractionSpoken` of its voice has played: the
    // words said so far in the label's colour, the rest (from the first blank after that share of
    // the text) faint; the whole text plain from 1 on. Literal either way (ScreenTexts::Literal).
    static std::string RevealedText(const std::string& text, double fractionSpoken, const Color& color);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void ApplyAskedQuestion();
    void OnPress();
    void OnRelease();
    void OnLineStarted(float seconds);
    void OnLineStopped();
    void ShowHeard(const std::string& text);
    void HideLines();
    void SetLineAlpha(float alpha);
    bool BubbleShown() const;
    double Now() const;

    // Written on the turn's threads, applied by the frame step.
    std::mutex questionMutex_;
    std::optional<std::string> askedQuestion_;  // guarded by questionMutex_
    std::atomic<bool> nothingHeard_{false};
    std::atomic<bool> turnOver_{false};

    // Main thread only.
    bool listening_ = false;
    bool thinking_ = false;
    bool showingNothingHeard_ = false;
    double pressedAt_ = 0.0;
    double releasedAt_ = -1.0;
    std::string answerText_;
    double answerStartedAt_ = 0.0;
    double answerSeconds_ = 0.0;
    bool revealing_ = false;
    std::optional<double> fadeFrom_;
    float wheelAngle_ = 0.0f;
    Color heardColor_;
    Color heardCardColor_;
    Color answerColor_;
    Color answerCardColor_;

    Subscription pressSubscription_;
    Subscription releaseSubscription_;
    Subscription completedSubscription_;
    Subscription questionSubscription_;
    Subscription dialogProcessedSubscription_;
    Subscription lineStartedSubscription_;
    Subscription lineStoppedSubscription_;
};

}  // namespace companion
