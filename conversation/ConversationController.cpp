/*
 * Runs one conversation turn at a time from a question to its spoken answer. A press of the speech
 * button starts recognition, whose completed text enters SpeechToTextCompleted; a typed question
 * enters there directly. Both entries first cancel the previous turn through a replaced
 * cancellation source and set the in-progress flag, which EndTurn clears. A turn may continue on a
 * worker thread, so the source is guarded by a mutex, the flag is atomic, and a notification is
 * queued for Update to show on the main thread.
 */
#include "conversation/ConversationController.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "conversation/OpenAI.h"
#include "conversation/OpenAiResponse.h"
#include "conversation/SpeechButton.h"
#include "conversation/SpeechButtonNotification.h"
#include "platform/async/MainThread.h"
#include "platform/engine/Bind.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Button.h"
#include "platform/log/Log.h"
#include "platform/text/Trim.h"
#include "speech/SpeechToText.h"
#include "speech/TextToSpeech.h"
#include "speech/TextToSpeechRequest.h"

namespace companion {
namespace {

// Rethrowing is how the message is read out of an exception_ptr. The pointer must not be null; the
// callers test it first.
std::string MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

// Returns a copy made under the lock, because a turn may read the source on one thread while a new
// press replaces it on the main thread.
CancellationTokenSource ConversationController::QuestionProcessingTaskCancelation() const {
    std::lock_guard lock(cancellationMutex_);
    return questionProcessingTaskCancelation_;
}

void ConversationController::Start() {
    // Kept as a pointer because DeviceSeconds is also called after a turn has resumed on another
    // thread.
    time_ = &GetTime();
    if (SpeechButton != nullptr) {
        pointerDownSubscription_ = SpeechButton->OnPointerDownEvent.Subscribe(
            Bind(this, [](ConversationController& self) { self.StartRecognitionButtonPressedAsync().Forget(); }));
        pointerUpSubscription_ = SpeechButton->OnPointerUpEvent.Subscribe(
            Bind(this, &ConversationController::StopRecognitionButtonReleased));
    }
    if (SpeechToText != nullptr) {
        completedSubscription_ = SpeechToText->OnSpeechToTextCompleted.Subscribe(Bind(
            this,
            [](ConversationController& self, const std::string& text) { self.SpeechToTextCompleted(text).Forget(); }));
    }
}

// On success the in-progress flag stays set after this returns, and the completed recognition ends
// the turn later. On failure no text will follow, so the turn is ended here.
Task<void> ConversationController::StartRecognitionButtonPressedAsync() {
    COMPANION_ASSERT_MAIN_THREAD();
    // The turn's work keeps the component alive until it is done with it.
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        if (SpeechToText == nullptr || TextToSpeech == nullptr) {
            throw std::logic_error("the conversation controller is missing its speech components");
        }
        CancellationTokenSource previous;
        {
            std::lock_guard lock(cancellationMutex_);
            previous = std::exchange(questionProcessingTaskCancelation_, CancellationTokenSource());
        }
        // Cancelled outside the lock: its callbacks may finish the old turn on this thread, and that
        // turn reads the current source.
        previous.Cancel();
        // Must come after the cancel: an old turn that finishes inside Cancel clears this flag
        // through EndTurn and would otherwise wipe out the new turn's mark.
        dialogProcessingInProgress_.store(true, std::memory_order_release);
        TextToSpeech->StopSpeakingAsync().Forget();
        // What follows the start needs no main thread, so it does not wait for the next frame's
        // queue (which a quitting app may drop, and with it the press).
        co_await SpeechToText->StartSpeechRecognitionAsync().ResumeAnywhere();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        dialogProcessingInProgress_.store(false, std::memory_order_release);
        OnDialogProcessed.Raise();
        Log::Error("StartRecognitionButtonPressedAsync exception: " + MessageOf(failure));
    }
}

// Releasing the button does not end the turn. It asks recognition to stop, and the flag stays set
// until the completed text has been handled.
void ConversationController::StopRecognitionButtonReleased() {
    COMPANION_ASSERT_MAIN_THREAD();
    if (SpeechToText != nullptr) SpeechToText->StopContinuousRecognitionAtCompletedSentece();
}

// The text is taken by value because the coroutine can outlive the event's reference. An empty
// text, when nothing was recognised, goes straight to EndTurn without a request or a question
// event.
Task<void> ConversationController::SpeechToTextCompleted(std::string completedTextFromUserSpeech) {
    const auto self = shared_from_this();
    if (!completedTextFromUserSpeech.empty()) {
        std::exception_ptr failure;
        try {
            if (OpenAI == nullptr || TextToSpeech == nullptr) {
                throw std::logic_error("the conversation controller is missing its chat or speech component");
            }
            // Raised before the request, which moves the text away.
            OnQuestionAsked.Raise(completedTextFromUserSpeech);
            StartedProcessingRecordedSpeach.Raise();
            // One token serves both the chat call and the speech, so a press that cancels this
            // turn's source reaches whichever is running.
            const CancellationToken token = QuestionProcessingTaskCancelation().Token();
            const double started = DeviceSeconds();
            // The rest of the turn continues on whichever thread completes the chat call: it touches
            // no interface object, so it need not wait for the main thread.
            const OpenAiResponse answer =
                co_await OpenAI->GetChatAnswer(std::move(completedTextFromUserSpeech), token).ResumeAnywhere();
            const double elapsedMiliseconds = (DeviceSeconds() - started) * 1000.0;
            if (answer.responseContent.empty()) {
                const float elapsedSeconds = static_cast<float>(elapsedMiliseconds / 1000.0);
                // An empty answer is explained by its duration: with a last timeout of 10, one
                // that took 10.2 seconds reports a request that took too long, and one after 3
                // seconds asks to try again. It is stored, not shown, because this may be a worker
                // thread.
                quedNotification_.store(elapsedSeconds >= static_cast<float>(OpenAI->GetLastTimeout())
                                            ? NotifcationType::RequestTookToLongToProcess
                                            : NotifcationType::TryAgain,
                                        std::memory_order_release);
            } else {
                co_await TextToSpeech->ConvertTextToSpeech(TextToSpeechRequest(answer), token).ResumeAnywhere();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) Log::Error("OnSpeechToTextCompleted exception: " + MessageOf(failure));
    }
    // Reached after an answer, an empty text and a caught failure alike. Without it the flag would
    // stay set and AskTypedQuestion would refuse further questions.
    EndTurn();
}

// True means the question was accepted, not that it has been answered. Blank text, a turn in
// progress or a held speech button gives false and changes nothing.
bool ConversationController::AskTypedQuestion(std::string question) {
    COMPANION_ASSERT_MAIN_THREAD();
    question = TrimUnicode(question);
    if (question.empty() || DialogProcessingInProgress()) return false;
    if (SpeechButton != nullptr && SpeechButton->IsButtonPressed()) return false;
    // The same swap as for a press: the source is exchanged under the lock and cancelled outside
    // it, and this question gets a fresh token.
    CancellationTokenSource previous;
    {
        std::lock_guard lock(cancellationMutex_);
        previous = std::exchange(questionProcessingTaskCancelation_, CancellationTokenSource());
    }
    previous.Cancel();
    dialogProcessingInProgress_.store(true, std::memory_order_release);
    // As after a release: no press may start another turn before this one is over.
    if (SpeechButton != nullptr && SpeechButton->SpeakButton != nullptr)
        SpeechButton->SpeakButton->interactable = false;
    if (TextToSpeech != nullptr) TextToSpeech->StopSpeakingAsync().Forget();
    // The flag is set before this call because the turn ends by clearing it; set afterwards, it
    // could outlast a turn that finished at once.
    SpeechToTextCompleted(std::move(question)).Forget();
    return true;
}

// The flag is cleared first, so a subscriber that checks it sees the turn as over. Subscribers may
// be called on a worker thread and must leave interface objects to the main thread.
void ConversationController::EndTurn() {
    dialogProcessingInProgress_.store(false, std::memory_order_release);
    OnDialogProcessed.Raise();
}

// Before Start there is no clock and both readings are 0, so the measured time is 0 too.
double ConversationController::DeviceSeconds() const { return time_ != nullptr ? time_->RealtimeSinceStartup() : 0.0; }

void ConversationController::Update() {
    // Taking and clearing in one step shows a notification once. A second one stored before this
    // frame replaces the first.
    const auto notification = quedNotification_.exchange(std::nullopt, std::memory_order_acq_rel);
    if (notification && SpeechButton != nullptr && SpeechButton->SpeechButtonNotification != nullptr) {
        SpeechButton->SpeechButtonNotification->ShowSpeakButtonNotification(*notification);
    }
}

}  // namespace companion
