// SpeechToText: the text of a press. Partial and final results accumulate into
// _currentRecordedText (settled phrases, then HipothesisMark and the current hypothesis) under the
// text mutex; the end of speech completes the press with it. The partial results also measure the
// speech heard, against the configuration's limit of a question.

#include <chrono>

#include "config/ConfigurationManager.h"
#include "platform/log/Log.h"
#include "platform/speech/recognition/SpeechRecognizer.h"
#include "platform/text/Trim.h"
#include "speech/SpeechToText.h"

namespace companion {

void SpeechToText::AppendRecognizingToCurrentText(std::string_view text) {
    std::lock_guard lock(textMutex_);
    CutAtHipothesisMark(_currentRecordedText);
    _currentRecordedText.append(HipothesisMark);
    _currentRecordedText.append(text);
}

void SpeechToText::AppendRegonizedToCurrentText(std::string_view text) {
    std::lock_guard lock(textMutex_);
    CutAtHipothesisMark(_currentRecordedText);
    _currentRecordedText.append(text);
    _currentRecordedText.push_back(' ');
}

void SpeechToText::CutAtHipothesisMark(std::string& text) {
    if (const auto mark = text.find(HipothesisMark); mark != std::string::npos) text.resize(mark);
}

std::string SpeechToText::CurrentRecordedText() const {
    std::lock_guard lock(textMutex_);
    return _currentRecordedText;
}

// ---------------------------------------------------------------------------------------------
// Results (the recognizer's thread)

void SpeechToText::RecognizingHandler(const SpeechRecognitionEventArgs& e) {
    SetState(RecognizerState::Recognizing);
    if (e.Result.Reason != ResultReason::RecognizingSpeech) return;
    AppendRecognizingToCurrentText(e.Result.Text);
    std::chrono::nanoseconds heard{0};
    {
        std::lock_guard lock(textMutex_);
        // A hypothesis covers its phrase from the start, so only its growth is newly heard speech.
        if (e.Result.Duration > lastHypothesisDuration_) {
            heard = e.Result.Duration - lastHypothesisDuration_;
            lastHypothesisDuration_ = e.Result.Duration;
        }
    }
    const double added = std::chrono::duration<double, std::milli>(heard).count();
    const double total = _currentRecordingMiliseconds.fetch_add(added, std::memory_order_acq_rel) + added;
    const std::int32_t limitSeconds = MaximumRecordedQuestionInSeconds();
    if (total / 1000.0 > static_cast<double>(limitSeconds)) {
        Log::Info("--------stop after MaximumRecordedQuestionInSeconds:" + std::to_string(limitSeconds));
        StopContinuousRecognitionAsync();
    }
}

void SpeechToText::RecognizedHandler(const SpeechRecognitionEventArgs& e) {
    SetState(RecognizerState::Recognized);
    AppendRegonizedToCurrentText(e.Result.Text);
    {
        std::lock_guard lock(textMutex_);
        lastHypothesisDuration_ = std::chrono::nanoseconds{0};
    }
    if (_stopRecognitionAtRecognizedHandler.load(std::memory_order_acquire)) StopContinuousRecognitionAsync();
}

void SpeechToText::SpeechEndDetectedHandler(const RecognitionEventArgs&) {
    SetState(RecognizerState::SpeechEnded);
    std::string text;
    {
        std::lock_guard lock(textMutex_);
        if (const auto mark = _currentRecordedText.find(HipothesisMark); mark != std::string::npos) {
            _currentRecordedText.erase(mark, HipothesisMark.size());
        }
        text = _currentRecordedText;
    }
    RaiseCompleted(TrimUnicode(text));
    // The press has its question: whatever the microphone still hears while the button stays
    // held (through the answer, say) belongs to no press, so recognition and the microphone stop.
    if (MicrofoneRecordingToggle()) StopContinuousRecognitionAsync();
}

std::int32_t SpeechToText::MaximumRecordedQuestionInSeconds() const {
    const auto configuration =
        ConfigurationManager != nullptr ? ConfigurationManager->ApplicationServerConfiguration() : nullptr;
    return configuration != nullptr ? configuration->AplicationSettings.MaximumRecordedQuestionInSeconds : 0;
}

}  // namespace companion
