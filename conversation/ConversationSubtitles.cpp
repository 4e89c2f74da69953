/*
 * Turns the events of a conversation into a few state fields, which the frame step paints onto the
 * two lines and the thinking indicator. Handlers running on the main thread change that state
 * directly; those on a turn's thread leave a question or a flag behind, which Update consumes in a
 * fixed order. HideLines is the common reset before a line is replaced, and fadeFrom_ holds the
 * moment from which both lines fade together. Awake has to record the scene's colours before
 * anything sets an alpha.
 */
#include "conversation/ConversationSubtitles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "conversation/ConversationController.h"
#include "conversation/SpeechButton.h"
#include "conversation/SpeechButtonNotification.h"
#include "platform/async/MainThread.h"
#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/text/Trim.h"
#include "speech/SpeechToText.h"
#include "speech/TextToSpeech.h"

namespace companion {

const ConversationSubtitles::Messages ConversationSubtitles::_nothingHeardMessages = {
    {"English", "Nothing was heard. Hold the button while you speak."},
    {"Română", "Nu s-a auzit nimic. Ține butonul apăsat cât timp vorbești."},
    {"Español", "No se oyó nada. Mantén pulsado el botón mientras hablas."},
};
const ConversationSubtitles::Messages ConversationSubtitles::_thinkingMessages = {
    {"English", "Thinking\u2026"},
    {"Română", "Mă gândesc\u2026"},
    {"Español", "Pensando\u2026"},
};

namespace {

std::string HexColor(const Color& color, float alpha) {
    const auto channel = [](float value) {
        return static_cast<unsigned>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    char hex[10];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", channel(color.r), channel(color.g), channel(color.b),
                  channel(alpha));
    return hex;
}

// Scales the alpha instead of replacing it, so a translucent card stays in proportion: 0.5 at
// factor 0.5 becomes 0.25.
Color WithAlpha(Color color, float factor) {
    color.a *= factor;
    return color;
}

void Show(SceneObject* object, bool shown) {
    if (object != nullptr && object->ActiveSelf() != shown) object->SetActive(shown);
}

SceneObject* ObjectOf(const Component* component) { return component != nullptr ? &component->GetObject() : nullptr; }

}  // namespace

// Cuts by bytes but only at a blank, so no multi-byte character is split. For "Good day to you"
// (15 bytes) at 0.5 the cut falls on 7, moves to the blank at 8, and " to you" is faint. At 0 the
// first word already shows in full.
std::string ConversationSubtitles::RevealedText(const std::string& text, double fractionSpoken, const Color& color) {
    if (fractionSpoken >= 1.0) return ScreenTexts::Literal(text);
    // A negative share has to be raised to zero before the conversion, which is undefined for
    // negative values.
    std::size_t cut = static_cast<std::size_t>(std::max(0.0, fractionSpoken) * static_cast<double>(text.size()));
    // Words appear whole: the cut moves on to the blank after the word it falls in.
    cut = std::min(text.find(' ', cut), text.size());
    if (cut >= text.size()) return ScreenTexts::Literal(text);
    return ScreenTexts::Literal(text.substr(0, cut)) + "<color=#" + HexColor(color, color.a * UnspokenAlpha) + ">" +
           ScreenTexts::Literal(text.substr(cut)) + "</color>";
}

// The colours are read before HideLines, because that call writes them back through SetLineAlpha;
// the other way round, the scene's colours would be lost.
void ConversationSubtitles::Awake() {
    if (Heard != nullptr) heardColor_ = Heard->color;
    if (HeardCard != nullptr) heardCardColor_ = HeardCard->color;
    if (Answer != nullptr) answerColor_ = Answer->color;
    if (AnswerCard != nullptr) answerCardColor_ = AnswerCard->color;
    HideLines();
    Show(Thinking, false);
}

void ConversationSubtitles::Start() {
    if (SpeechButton != nullptr) {
        pressSubscription_ = SpeechButton->OnPointerDownEvent.Subscribe(Bind(this, &ConversationSubtitles::OnPress));
        releaseSubscription_ = SpeechButton->OnPointerUpEvent.Subscribe(Bind(this, &ConversationSubtitles::OnRelease));
    }
    if (SpeechToText != nullptr) {
        completedSubscription_ = SpeechToText->OnSpeechToTextCompleted.Subscribe(
            Bind(this, [](ConversationSubtitles& self, const std::string& text) {
                // Only an empty result matters here; a recognised question arrives through
                // OnQuestionAsked.
                if (text.empty()) self.nothingHeard_.store(true, std::memory_order_release);
            }));
    }
    if (ConversationController != nullptr) {
        questionSubscription_ = ConversationController->OnQuestionAsked.Subscribe(
            Bind(this, [](ConversationSubtitles& self, const std::string& question) {
                std::lock_guard lock(self.questionMutex_);
                self.askedQuestion_ = question;
            }));
        dialogProcessedSubscription_ = ConversationController->OnDialogProcessed.Subscribe(
            Bind(this, [](ConversationSubtitles& self) { self.turnOver_.store(true, std::memory_order_release); }));
    }
    if (TextToSpeech != nullptr) {
        lineStartedSubscription_ =
            TextToSpeech->OnTextConvertedToSpeach.Subscribe(Bind(this, &ConversationSubtitles::OnLineStarted));
        lineStoppedSubscription_ =
            TextToSpeech->OnPlayingSoundStopped.Subscribe(Bind(this, &ConversationSubtitles::OnLineStopped));
    }
}

double ConversationSubtitles::Now() const { return GetTime().UnscaledTime(); }

bool ConversationSubtitles::BubbleShown() const {
    return SpeechButtonNotification != nullptr && SpeechButtonNotification->GetObject().ActiveInHierarchy();
}

void ConversationSubtitles::OnPress() {
    COMPANION_ASSERT_MAIN_THREAD();
    listening_ = true;
    thinking_ = false;
    pressedAt_ = Now();
    // A negative time marks a button that is still held.
    releasedAt_ = -1.0;
    // A flag of the previous press that the frame step has not seen yet is not this press's.
    nothingHeard_.store(false, std::memory_order_release);
    turnOver_.store(false, std::memory_order_release);
    HideLines();
}

// Thinking is assumed before it is known whether anything was heard; Update takes it back when
// nothingHeard_ or turnOver_ says otherwise.
void ConversationSubtitles::OnRelease() {
    COMPANION_ASSERT_MAIN_THREAD();
    listening_ = false;
    releasedAt_ = Now();
    // The press is over: the companion is thinking until its answer is heard or the turn ends.
    thinking_ = true;
}

// Takes the question out under the lock, so whichever of OnLineStarted and Update comes first
// applies it and the other finds nothing. HideLines precedes ShowHeard because it also empties the
// heard line.
void ConversationSubtitles::ApplyAskedQuestion() {
    std::optional<std::string> question;
    {
        std::lock_guard lock(questionMutex_);
        question = std::exchange(askedQuestion_, std::nullopt);
    }
    if (!question) return;
    // Recognised or typed, the question is what the companion answers: it replaces the partial
    // text, and the companion thinks until its voice starts.
    listening_ = false;
    HideLines();
    ShowHeard(ScreenTexts::Literal(*question));
    thinking_ = true;
}

void ConversationSubtitles::OnLineStarted(float seconds) {
    // The question of this answer comes first, should both have arrived since the last frame.
    ApplyAskedQuestion();
    // Without a text to show, the state stays as it is, the thinking indicator included.
    const auto& request = TextToSpeech != nullptr ? TextToSpeech->CurrentTextToSpeechRequest() : std::nullopt;
    if (!request || request->responseContent.empty()) return;
    thinking_ = false;
    answerText_ = TrimUnicode(request->responseContent);
    answerStartedAt_ = Now();
    answerSeconds_ = std::max(0.0f, seconds);
    revealing_ = true;
    // The previous line may be waiting to fade or be half faded; both its timer and its alpha are
    // reset.
    fadeFrom_.reset();
    SetLineAlpha(1.0f);
    if (Answer != nullptr) Answer->text = RevealedText(answerText_, 0.0, answerColor_);
    Show(ObjectOf(Answer), true);
}

// After HideLines there is no answer left, so a late stop starts no fade. Otherwise the full text
// is shown even if the voice ended before its announced length.
void ConversationSubtitles::OnLineStopped() {
    if (!revealing_ && answerText_.empty()) return;
    revealing_ = false;
    if (Answer != nullptr && !answerText_.empty()) Answer->text = ScreenTexts::Literal(answerText_);
    fadeFrom_ = Now() + HoldSeconds;
}

void ConversationSubtitles::ShowHeard(const std::string& text) {
    if (Heard == nullptr) return;
    Heard->text = text;
    Show(ObjectOf(Heard), !text.empty());
}

// Leaves listening_ and thinking_ alone. The alpha returns to 1 so that the next line does not
// start out faded.
void ConversationSubtitles::HideLines() {
    answerText_.clear();
    revealing_ = false;
    showingNothingHeard_ = false;
    fadeFrom_.reset();
    SetLineAlpha(1.0f);
    if (Heard != nullptr) Heard->text.clear();
    if (Answer != nullptr) Answer->text.clear();
    Show(ObjectOf(Heard), false);
    Show(ObjectOf(Answer), false);
}

// Works from the recorded colours, not the current ones, so repeated calls during a fade do not
// compound.
void ConversationSubtitles::SetLineAlpha(float alpha) {
    if (Heard != nullptr) Heard->color = WithAlpha(heardColor_, alpha);
    if (HeardCard != nullptr) HeardCard->color = WithAlpha(heardCardColor_, alpha);
    if (Answer != nullptr) Answer->color = WithAlpha(answerColor_, alpha);
    if (AnswerCard != nullptr) AnswerCard->color = WithAlpha(answerCardColor_, alpha);
}

void ConversationSubtitles::Update() {
    const double now = Now();
    const auto profile = ConfigurationManager != nullptr ? ConfigurationManager->PlayerBotConfiguration() : nullptr;

    // Must run before the turn-over check: if question and end of turn arrive between two frames,
    // this sets thinking_ and the check below can still clear it.
    ApplyAskedQuestion();

    if (nothingHeard_.exchange(false, std::memory_order_acq_rel)) {
        thinking_ = false;
        // If the release has not arrived yet, the press is measured up to this frame.
        const double held = (releasedAt_ >= 0.0 ? releasedAt_ : now) - pressedAt_;
        // A press released too soon, or one whose bubble says what went wrong, needs no second word.
        if (!BubbleShown() && held >= SpeechButton::ReleasedTooSoonSeconds) {
            HideLines();
            ShowHeard(ScreenTexts::For(_nothingHeardMessages, profile.get()));
            showingNothingHeard_ = true;
            fadeFrom_ = now + NothingHeardSeconds;
        } else {
            HideLines();
        }
    }
    // The bubble can appear after the line did, so this is checked on every frame.
    if (showingNothingHeard_ && BubbleShown()) HideLines();

    // The exchange stands first so the flag is consumed even when nothing is thinking.
    if (turnOver_.exchange(false, std::memory_order_acq_rel) && thinking_) {
        // An answer handed over to the voice is still to come; without one the turn is over.
        const bool voiceComing =
            TextToSpeech != nullptr && TextToSpeech->TextToSpeachState() != TextToSpeachState::NotStarted;
        if (!voiceComing) {
            thinking_ = false;
            // A fade already scheduled keeps its time.
            if (Heard != nullptr && !Heard->text.empty() && !fadeFrom_) fadeFrom_ = now + HoldSeconds;
        }
    }

    // After the release the last partial text stays until the question replaces it.
    if (listening_ && SpeechToText != nullptr) {
        std::string partial = SpeechToText->CurrentRecordedText();
        if (const auto mark = partial.find(SpeechToText::HipothesisMark); mark != std::string::npos)
            partial.erase(mark, SpeechToText::HipothesisMark.size());
        ShowHeard(ScreenTexts::Literal(TrimUnicode(partial)));
    }

    if (revealing_ && Answer != nullptr) {
        // Two seconds into an eight-second line the share is 0.25; a line of no length is shown
        // whole at once.
        const double fraction = answerSeconds_ > 0.0 ? (now - answerStartedAt_) / answerSeconds_ : 1.0;
        Answer->text = RevealedText(answerText_, fraction, answerColor_);
        if (fraction >= 1.0) revealing_ = false;
    }

    if (fadeFrom_ && now >= *fadeFrom_) {
        // With a fade from 20.0, the alpha at 20.25 is 0.75. From 21.0 on HideLines runs and
        // clears fadeFrom_, which ends the fade.
        const double alpha = 1.0 - (now - *fadeFrom_) / FadeSeconds;
        if (alpha <= 0.0) {
            HideLines();
        } else {
            SetLineAlpha(static_cast<float>(alpha));
        }
    }

    Show(Thinking, thinking_);
    if (thinking_) {
        if (ThinkingLabel != nullptr) ThinkingLabel->text = ScreenTexts::For(_thinkingMessages, profile.get());
        if (ThinkingWheel != nullptr) {
            // Wrapping at 360 keeps the angle small, so float precision does not suffer over time;
            // a 0.05 s frame adds 12 degrees.
            wheelAngle_ = std::fmod(
                wheelAngle_ + WheelDegreesPerSecond * static_cast<float>(GetTime().UnscaledDeltaTime()), 360.0f);
            ThinkingWheel->GetObject().GetTransform().SetEulerAngles({0.0f, 0.0f, wheelAngle_});
        }
    }
}

}  // namespace companion
