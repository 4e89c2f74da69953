/*
 * Subscribes to the scene's speech, chat and playback events and stamps each with steady-clock
 * nanoseconds, where 0 means it has not happened in this turn. Begin clears the stamps, Released
 * or Sent marks the start, Frame watches the bubble between frames, and Result turns pairs of
 * stamps into millisecond timings once Finished says so. Recognizer and chat handlers share
 * atomics and mutex-guarded text with the main thread, while playback handlers write plain fields.
 * The answer is picked out by order: a played line counts only if the chat has answered and no
 * earlier line was taken.
 */
#include "headless/TurnObserver.h"

#include <regex>
#include <string_view>
#include <utility>

#include "app/CompanionScene.h"
#include "app/TimedSpeechSynthesizerFactory.h"
#include "avatar/CharacterAnimationController.h"
#include "config/ConfigurationManager.h"
#include "conversation/ChatResponse.h"
#include "conversation/ConversationController.h"
#include "conversation/OpenAI.h"
#include "conversation/ResponseFeeling.h"
#include "conversation/SpeechButtonNotification.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "speech/SpeechToText.h"
#include "speech/TextToSpeech.h"

namespace companion {
namespace {

// The types ShownNotification can recognise, tried in this order; were two messages to read the
// same in a language, the earlier entry would be reported. A type left out here is never reported.
constexpr std::array<NotifcationType, 6> kNotifications{NotifcationType::ButtonReleasedTooSoon,
                                                        NotifcationType::RequestTookToLongToProcess,
                                                        NotifcationType::MicrofonePermissionNotGranted,
                                                        NotifcationType::NoMicrofone,
                                                        NotifcationType::TryAgain,
                                                        NotifcationType::NoSpeechRecognitionForLanguage};

// TryAgain leaves the switch and shares the final return, so a value outside the enumerators also
// gets a message set.
const SpeechButtonNotification::Messages& MessagesOf(NotifcationType type) {
    switch (type) {
        case NotifcationType::ButtonReleasedTooSoon:
            return SpeechButtonNotification::_messagesKeepButtonPressed;
        case NotifcationType::RequestTookToLongToProcess:
            return SpeechButtonNotification::_messagesRequestTookToLongToProcess;
        case NotifcationType::MicrofonePermissionNotGranted:
            return SpeechButtonNotification::_messagesTheAppNeedsMicrofone;
        case NotifcationType::NoMicrofone:
            return SpeechButtonNotification::_messagesNoMicrofone;
        case NotifcationType::NoSpeechRecognitionForLanguage:
            return SpeechButtonNotification::_messagesNoSpeechRecognitionForLanguage;
        case NotifcationType::TryAgain:
            break;
    }
    return SpeechButtonNotification::_messagesTryAgain;
}

// The bubble pulses the numbers of its size tags; without them the texts compare as written.
std::string WithoutSizes(const std::string& text) {
    // Built once, on the first call. "<size=80>" and "<size=92.5>" both become "<size=>", so two
    // moments of the same pulse compare equal.
    static const std::regex sizes("<size=[0-9.]*>");
    return std::regex_replace(text, sizes, "<size=>");
}

// Nanoseconds to milliseconds: 2000000000 to 2350000000 gives 350.0. Equal moments give 0.0, which
// is a timing, while an unset or reversed pair gives none.
std::optional<double> Milliseconds(std::int64_t from, std::int64_t to) {
    if (from == 0 || to == 0 || to < from) return std::nullopt;
    return static_cast<double>(to - from) / 1e6;
}

// A default-constructed time point counts as 0, which is the same mark Milliseconds reads as "did
// not happen".
std::int64_t Count(std::chrono::steady_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

}  // namespace

// The handlers capture this and use the scene's components directly, so those must exist before
// the observer is made.
TurnObserver::TurnObserver(CompanionScene& scene, const TimedSpeechSynthesizerFactory& synthesis)
    : scene_(scene), synthesis_(synthesis) {
    completedSubscription_ = scene_.SpeechToText->OnSpeechToTextCompleted.Subscribe([this](const std::string& text) {
        std::int64_t none = 0;
        // Only the first completed text of a turn gets past this exchange; a later one finds text_
        // already set and changes neither the moment nor heard_. Begin arms it again by storing 0.
        if (!text_.compare_exchange_strong(none, Now(), std::memory_order_acq_rel)) return;
        std::lock_guard lock(mutex_);
        heard_ = text;
    });
    processingSubscription_ = scene_.Conversation->StartedProcessingRecordedSpeach.Subscribe(
        [this] { chatStarted_.store(Now(), std::memory_order_release); });
    answerSubscription_ = scene_.OpenAI->OnOpenAiResponse.Subscribe([this](const ChatResponse& response) {
        answered_.store(Now(), std::memory_order_release);
        std::lock_guard lock(mutex_);
        feeling_ = std::string(FeelingName(scene_.OpenAI->ExtractFeeling(response.feeling)));
    });
    dialogProcessedSubscription_ = scene_.Conversation->OnDialogProcessed.Subscribe([this] {
        // The moment is stored before the flag, so a thread that sees TurnOver() true also sees
        // over_ set.
        over_.store(Now(), std::memory_order_release);
        turnOver_.store(true, std::memory_order_release);
    });
    startedSubscription_ = scene_.TextToSpeech->OnPlayingSoundStarted.Subscribe([this] {
        // The answer is the first line played after it came; anything later (a scripted line once
        // the turn is over) is not this turn's, and neither is a line played before it.
        if (answered_.load(std::memory_order_acquire) == 0 || firstAudio_.load(std::memory_order_acquire) != 0) {
            // Drops the mark so that the announcement of this other line is not taken for the
            // answer's.
            answerPlaying_ = false;
            return;
        }
        firstAudio_.store(Now(), std::memory_order_release);
        answerPlaying_ = true;
        // The answer is the text of the request being played, not of the chat response; it stays
        // empty when there is no current request.
        if (const auto& request = scene_.TextToSpeech->CurrentTextToSpeechRequest()) answer_ = request->responseContent;
    });
    playingSubscription_ = scene_.TextToSpeech->OnTextConvertedToSpeach.Subscribe([this](float) {
        // Announced once its length is known (a streamed line a few frames after its voice began).
        if (!std::exchange(answerPlaying_, false)) return;
        // Its synthesis is done by now; a later one is not the answer's.
        synthesisStarted_ = Count(synthesis_.LastStarted());
        synthesisCompleted_ = Count(synthesis_.LastCompleted());
        synthesisFirstBlock_ = Count(synthesis_.LastFirstBlock());
        // Without an animator the three numbers keep the zeros from Begin.
        if (const Animator* animator = scene_.Avatar->animator) {
            animation_ = {animator->GetInteger("BaseAnimations"), animator->GetInteger("NoArmsAnimations"),
                          animator->GetInteger("NoHandsAnimations")};
        }
    });
}

std::int64_t TurnObserver::Now() { return Count(std::chrono::steady_clock::now()); }

void TurnObserver::Begin() {
    for (auto* moment : {&released_, &text_, &chatStarted_, &answered_, &over_, &firstAudio_}) {
        moment->store(0, std::memory_order_release);
    }
    turnOver_.store(false, std::memory_order_release);
    {
        std::lock_guard lock(mutex_);
        heard_.clear();
        feeling_.reset();
        typed_ = false;
    }
    answer_.clear();
    synthesisStarted_ = 0;
    synthesisCompleted_ = 0;
    synthesisFirstBlock_ = 0;
    answerPlaying_ = false;
    animation_ = {0, 0, 0};
    notification_.reset();
    // A bubble still open from before the turn is not a new notification; it has to close and open
    // again to count.
    bubbleWasShown_ = scene_.Notification->GetObject().ActiveSelf();
}

void TurnObserver::Released() { released_.store(Now(), std::memory_order_release); }

void TurnObserver::Sent(const std::string& question) {
    {
        std::lock_guard lock(mutex_);
        heard_ = question;
        typed_ = true;
    }
    // text_ is left alone, so with no recognition Result has no release-to-text timing.
    released_.store(Now(), std::memory_order_release);
}

void TurnObserver::Frame() {
    const bool shown = scene_.Notification->GetObject().ActiveSelf();
    // Acts only on the frame where the bubble goes from hidden to shown, and keeps the first
    // notification recognised in the turn.
    if (shown && !bubbleWasShown_ && !notification_) notification_ = ShownNotification();
    bubbleWasShown_ = shown;
}

// Identifies the notification by its text: each known message is localized to the profile's
// language, or to an empty language name when none is set, and compared with the label. No match
// gives none.
std::optional<NotifcationType> TurnObserver::ShownNotification() const {
    const RichTextLabel* label = scene_.Notification->notificationText;
    if (label == nullptr) return std::nullopt;
    const auto profile = scene_.Configuration->PlayerBotConfiguration();
    const std::string language = profile && profile->Language ? *profile->Language : std::string();
    const std::string shown = WithoutSizes(label->text);
    for (const NotifcationType type : kNotifications) {
        if (WithoutSizes(SpeechButtonNotification::GetLocalizedMessage(MessagesOf(type), language)) == shown)
            return type;
    }
    return std::nullopt;
}

// The end of the dialog alone is not enough, as the voice may still be preparing or playing then.
bool TurnObserver::Finished() const {
    return TurnOver() && scene_.TextToSpeech->TextToSpeachState() == TextToSpeachState::NotStarted &&
           !scene_.Voice->IsPlaying();
}

TurnObserver::Report TurnObserver::Result() const {
    Report report;
    {
        std::lock_guard lock(mutex_);
        report.heard = heard_;
        report.feeling = feeling_;
        report.typed = typed_;
    }
    report.answer = answer_;
    report.animation = animation_;
    report.notification = notification_;

    const std::int64_t released = released_.load(std::memory_order_acquire);
    const std::int64_t chatStarted = chatStarted_.load(std::memory_order_acquire);
    const std::int64_t answered = answered_.load(std::memory_order_acquire);
    report.timings_ms.releaseToText = Milliseconds(released, text_.load(std::memory_order_acquire));
    // With the chat started at 1.0 s and no answer, a turn ending at 4.0 s gives 3000 ms.
    report.timings_ms.chat =
        Milliseconds(chatStarted, answered != 0 ? answered : over_.load(std::memory_order_acquire));
    // A synthesis from before this turn's question (a scripted line) is not this turn's.
    if (chatStarted != 0 && synthesisStarted_ >= chatStarted) {
        report.timings_ms.synthesis = Milliseconds(synthesisStarted_, synthesisCompleted_);
        // A first block older than the start belongs to an earlier synthesis, or is 0 when there
        // was none, so the whole duration stands in. Started at 5.0 s, first block at 5.2 s and
        // completed at 6.1 s gives 200 and 1100 ms; without a block both are 1100.
        report.timings_ms.synthesisFirstBlock = synthesisFirstBlock_ >= synthesisStarted_
                                                    ? Milliseconds(synthesisStarted_, synthesisFirstBlock_)
                                                    : report.timings_ms.synthesis;
    }
    report.timings_ms.releaseToFirstAudio = Milliseconds(released, firstAudio_.load(std::memory_order_acquire));
    return report;
}

// The names match the enumerators letter for letter, unusual spellings included, so changing one
// changes what readers of the report receive.
std::string TurnObserver::NotificationName(NotifcationType type) {
    switch (type) {
        case NotifcationType::ButtonReleasedTooSoon:
            return "ButtonReleasedTooSoon";
        case NotifcationType::RequestTookToLongToProcess:
            return "RequestTookToLongToProcess";
        case NotifcationType::MicrofonePermissionNotGranted:
            return "MicrofonePermissionNotGranted";
        case NotifcationType::NoMicrofone:
            return "NoMicrofone";
        case NotifcationType::NoSpeechRecognitionForLanguage:
            return "NoSpeechRecognitionForLanguage";
        case NotifcationType::TryAgain:
            break;
    }
    return "TryAgain";
}

}  // namespace companion
