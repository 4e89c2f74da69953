#pragma once
// Runs one spoken turn from end to end. A press of the speak button cancels whatever turn is still
// in progress, silences the companion and starts speech recognition; the release lets the
// recognizer finish the sentence being spoken; the recognised text goes to the backend chat client
// and a non-empty answer to speech synthesis. An empty answer queues a notification for the speak
// button's bubble (RequestTookToLongToProcess when the request ran for at least its time-out,
// TryAgain otherwise), which the frame step shows. StartedProcessingRecordedSpeach tells when a
// recognised question starts being processed, OnDialogProcessed when the turn is over, whatever its
// outcome: as soon as the answer's audio has been handed to playback, while the companion is still
// speaking.
//
// A question typed instead of spoken (AskTypedQuestion) is taken as a press is, without the
// recognizer: the turn before is cancelled, the companion silenced and the speak button held off
// until the turn is over; from the completed text on it is a recognised question.
//
// Each press takes a new cancellation source, so a press cancels the chat request of an earlier
// turn still in flight (that turn then ends on its own with an empty answer) and the token the
// scripted conversation borrowed for its lines.
//
// Threads: the press and release handlers and the frame step run on the main thread; a press that
// fails to start recognition may end its turn on the recognizer's thread. The completion handler runs on the thread that raised the recognizer's event and continues, after the
// chat call and the synthesis, on whichever thread completed them; it raises both events there and
// touches no interface object. DialogProcessingInProgress and the queued notification are atomics;
// the cancellation source is replaced under a mutex, so a turn on a worker always reads a whole one.
// The read-only properties may be read from any thread.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "conversation/NotifcationType.h"
#include "platform/async/CancellationTokenSource.h"
#include "platform/async/Event.h"
#include "platform/async/Subscription.h"
#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class OpenAI;
class SpeechButton;
class SpeechToText;
class TextToSpeech;
class Time;

using ConvestionDelegate = std::function<void()>;

class ConversationController : public Component {
public:
    // Scene references.
    SceneRef<companion::SpeechButton> SpeechButton;
    SceneRef<companion::SpeechToText> SpeechToText;
    SceneRef<companion::OpenAI> OpenAI;
    SceneRef<companion::TextToSpeech> TextToSpeech;

    // Raised when a turn is over, whatever its outcome; on the turn's thread.
    Event<> OnDialogProcessed;
    // Raised when a non-empty recognised question starts being processed; on the turn's thread.
    Event<> StartedProcessingRecordedSpeach;
    // Raised with the question, recognised or typed, just before StartedProcessingRecordedSpeach;
    // on the turn's thread.
    Event<const std::string&> OnQuestionAsked;

    // True from a press until the end of its turn.
    bool DialogProcessingInProgress() const { return dialogProcessingInProgress_.load(std::memory_order_acquire); }
    // The cancellation of the current turn (a copy sharing its cancellation).
    CancellationTokenSource QuestionProcessingTaskCancelation() const;
    // The notification waiting for the next frame step.
    std::optional<NotifcationType> QuedNotification() const {
        return quedNotification_.load(std::memory_order_acquire);
    }

    // Handler of the speak button's press. Main thread; completes once recognition has started, on
    // the thread that started it.
    Task<void> StartRecognitionButtonPressedAsync();
    // Handler of the speak button's release. Main thread.
    void StopRecognitionButtonReleased();
    // Handler of the recognizer's completed text; any thread. Completes when the turn is over.
    Task<void> SpeechToTextCompleted(std::string completedTextFromUserSpeech);
    // A question typed instead of spoken. Main thread. Returns false and does nothing for a blank
    // question, while a turn is in progress or while the speak button is held; otherwise the turn
    // runs as above and SpeechToTextCompleted takes the trimmed question.
    bool AskTypedQuestion(std::string question);

protected:
    void Start() override;
    void Update() override;

private:
    void EndTurn();
    // The device clock: real time since start-up, from the scene's clock. Any thread.
    double DeviceSeconds() const;

    std::atomic<bool> dialogProcessingInProgress_{false};
    std::atomic<std::optional<NotifcationType>> quedNotification_{std::nullopt};
    mutable std::mutex cancellationMutex_;
    CancellationTokenSource questionProcessingTaskCancelation_;  // guarded by cancellationMutex_

    // Set when the component starts, before any turn can run; only read afterwards.
    const Time* time_ = nullptr;

    // Main thread only.
    Subscription pointerDownSubscription_;
    Subscription pointerUpSubscription_;
    Subscription completedSubscription_;
};

}  // namespace companion
