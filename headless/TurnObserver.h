#pragma once
// Watches one spoken turn from the outside, through the events the components raise, and turns
// what it saw into the headless app's report: what the recognizer heard, what the companion
// answered and with which feeling, the animation it played, the notification the bubble showed,
// and the moments that give the turn's timings, all on the steady clock:
//   release        the speak button's release (Released), or the sending of a typed question (Sent)
//   text           the recognizer's completed text (OnSpeechToTextCompleted)
//   chat           from StartedProcessingRecordedSpeach to the answer (OnOpenAiResponse), or to
//                  the end of the turn when no answer came
//   synthesis      the synthesizer's own call, as TimedSpeechSynthesizerFactory saw it, whole and
//                  to its first streamed block
//   first audio    the answer's voice starting (OnPlayingSoundStarted): the first line played
//                  after the chat answered; a scripted line played later is not the turn's
//                  answer, and its synthesis is not the turn's synthesis. Its animation and
//                  synthesis times are taken when it is announced (OnTextConvertedToSpeach)
// A timing whose end came before its start (the recognizer heard the end of the sentence while the
// button was still held, so the text and the answer came before the release) is left out.
//
// Threads: the recognizer's and the chat's events arrive on their threads and only write atomics
// and guarded fields; Begin, Released, Frame and Report run on the main thread.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "conversation/NotifcationType.h"
#include "platform/async/Subscription.h"

namespace companion {

class CompanionScene;
class TimedSpeechSynthesizerFactory;

class TurnObserver {
public:
    struct Timings {
        std::optional<double> releaseToText;
        std::optional<double> chat;
        std::optional<double> synthesis;
        // Synthesis asked to the first audio it made: its first block when streamed, else the whole.
        std::optional<double> synthesisFirstBlock;
        std::optional<double> releaseToFirstAudio;
    };
    struct Report {
        // The question was typed rather than spoken.
        bool typed = false;
        std::string heard;
        std::string answer;
        std::optional<std::string> feeling;
        std::array<int, 3> animation{0, 0, 0};
        std::optional<NotifcationType> notification;
        Timings timings_ms;
    };

    // Both must outlive the observer.
    TurnObserver(CompanionScene& scene, const TimedSpeechSynthesizerFactory& synthesis);
    TurnObserver(const TurnObserver&) = delete;
    TurnObserver& operator=(const TurnObserver&) = delete;

    // Forgets the previous turn; call before the press.
    void Begin();
    // The moment the speak button was released.
    void Released();
    // The moment a typed question was sent, with the question: what was "heard".
    void Sent(const std::string& question);
    // Call after every frame: notices a notification the bubble has just shown.
    void Frame();

    bool TurnOver() const { return turnOver_.load(std::memory_order_acquire); }
    bool AnswerStartedPlaying() const { return firstAudio_.load(std::memory_order_acquire) != 0; }
    // The turn is over and nothing of it is still to be heard.
    bool Finished() const;
    Report Result() const;

    // The name of a notification, as the report writes it.
    static std::string NotificationName(NotifcationType type);

private:
    static std::int64_t Now();
    std::optional<NotifcationType> ShownNotification() const;

    CompanionScene& scene_;
    const TimedSpeechSynthesizerFactory& synthesis_;

    std::atomic<std::int64_t> released_{0};
    std::atomic<std::int64_t> text_{0};
    std::atomic<std::int64_t> chatStarted_{0};
    std::atomic<std::int64_t> answered_{0};
    std::atomic<std::int64_t> over_{0};
    std::atomic<std::int64_t> firstAudio_{0};
    std::atomic<bool> turnOver_{false};

    mutable std::mutex mutex_;
    std::string heard_;                   // guarded by mutex_
    std::optional<std::string> feeling_;  // guarded by mutex_
    bool typed_ = false;                  // guarded by mutex_

    // Main thread only.
    std::string answer_;
    // The answer's synthesis, as it stood when the answer started playing.
    std::int64_t synthesisStarted_ = 0;
    std::int64_t synthesisCompleted_ = 0;
    std::int64_t synthesisFirstBlock_ = 0;
    bool answerPlaying_ = false;  // main thread: the answer's line started and is not announced yet
    std::array<int, 3> animation_{0, 0, 0};
    std::optional<NotifcationType> notification_;
    bool bubbleWasShown_ = false;

    // Last, so they end before the fields their handlers write.
    Subscription completedSubscription_;
    Subscription processingSubscription_;
    Subscription answerSubscription_;
    Subscription dialogProcessedSubscription_;
    Subscription playingSubscription_;
    Subscription startedSubscription_;
};

}  // namespace companion
