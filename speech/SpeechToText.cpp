// The component itself: its lifecycle, a press, the release and the stop, and what every part of
// it shares. The other parts of the class are beside it: SpeechToTextSessions.cpp (the recognizer
// and its session events), SpeechToTextRecognizedText.cpp (the text of a press),
// SpeechToTextMicrophoneFeed.cpp (the physics step) and SpeechToTextReactions.cpp (permission,
// cancellation and connectivity).

#include "speech/SpeechToText.h"

#include <chrono>
#include <utility>

#include "config/ConfigurationManager.h"
#include "conversation/SpeechButtonNotification.h"
#include "platform/async/MainThread.h"
#include "platform/engine/Bind.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/microphone/Microphone.h"
#include "platform/log/Log.h"
#include "platform/speech/recognition/SpeechRecognizer.h"
#include "speech/MicrofonesController.h"

namespace companion {

namespace {

constexpr std::string_view kMicrophoneAudioSourceObject = "MyAudioSource";
// One second of PCM at the recording rate: the buffer of the physics step never grows in use.
constexpr std::size_t kPcmBufferReserve = SpeechToText::RecordingFrequency * 2;

}  // namespace

SpeechToText::SpeechToText(SpeechRecognizerFactory& recognizerFactory, Microphone& microphone,
                           MicrophonePermission& permission)
    : recognizerFactory_(recognizerFactory), microphone_(microphone), permission_(permission) {}

SpeechToText::~SpeechToText() {
    RecognizerSlot slot;
    {
        std::lock_guard lock(recognizerMutex_);
        slot = std::exchange(slot_, {});
    }
    Dispose(std::move(slot));
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void SpeechToText::Awake() {
    pcmBuffer_.reserve(kPcmBufferReserve);
    if (ConfigurationManager == nullptr) return;
    configurationReadySubscription_ =
        ConfigurationManager->OnApplicationServerConfigurationReady.Subscribe(Bind(this, [](SpeechToText& self) {
            self.CreateSpeechRecognizer(true);
            // The press's recognizer is gone and the new one was never started: the press ends here
            // rather than never.
            self.EndPressWithoutText();
        }));
    profileChangedSubscription_ = ConfigurationManager->OnBotConfigurationChangedEvent.Subscribe(
        Bind(this, &SpeechToText::OnBotConfigurationChanged));
}

void SpeechToText::OnEnable() {
    if (firstEnableDone_) return;
    firstEnableDone_ = true;
    if (SceneObject* object = GetScene().FindObject(kMicrophoneAudioSourceObject)) {
        if (auto* source = object->GetComponent<AudioSource>()) audioSource = source;
    }
    if (audioSource == nullptr) Log::App("SpeechToText: no audio source on an object named MyAudioSource");
}

void SpeechToText::OnDisable() { ReleaseSpeachRecognizer(); }

// ---------------------------------------------------------------------------------------------
// Press, release, stop

Task<void> SpeechToText::StartSpeechRecognitionAsync() { return StartRecognitionInternal(false); }

Task<void> SpeechToText::StartRecognitionInternal(bool recreateRecognizer) {
    COMPANION_ASSERT_MAIN_THREAD();
    // The component stays alive while the start is in flight, whichever thread resumes it.
    const auto keepAlive = shared_from_this();
    SetState(RecognizerState::NotStarted);
    pressCompleted_.store(false, std::memory_order_release);
    pressCount_.fetch_add(1, std::memory_order_acq_rel);
    if (!GetMicrofonePermission()) {
        ShowNotification(NotifcationType::MicrofonePermissionNotGranted);
        RaiseCompleted("");
        co_return;
    }
    if (!CreateSpeechRecognizer(recreateRecognizer)) {
        ShowNotification(languageUnsupported_ ? NotifcationType::NoSpeechRecognitionForLanguage
                                              : NotifcationType::TryAgain);
        RaiseCompleted("");
        co_return;
    }
    if (microphone_.DeviceCount() == 0) {
        ShowNotification(NotifcationType::NoMicrofone);
        RaiseCompleted("");
        co_return;
    }
    if (microphone_.IsRecording(SelectedMicrofoneName())) {
        Log::Info("Microphone is already recording");
    } else {
        StartMicrophone();
    }
    microfoneRecordingToggle.store(true, std::memory_order_release);
    {
        std::lock_guard lock(textMutex_);
        _currentRecordedText.clear();
        lastHypothesisDuration_ = std::chrono::nanoseconds{0};
    }
    const auto recognizer = CurrentRecognizer();
    if (recognizer == nullptr) co_return;
    co_await recognizer->StartContinuousRecognitionAsync().ResumeAnywhere();
}

void SpeechToText::StopContinuousRecognitionAtCompletedSentece() {
    COMPANION_ASSERT_MAIN_THREAD();
    // The time first, then the flag that publishes it to the physics step.
    _stopRecognitionAtRecognizedHandlerTimer.store(GetTime().RealtimeSinceStartup(), std::memory_order_relaxed);
    _stopRecognitionAtRecognizedHandler.store(true, std::memory_order_release);
    // With no speech detected yet there is no sentence to wait for: the press ends now, with the
    // empty text, rather than after the time-out.
    if (State() == RecognizerState::NotStarted) {
        StopContinuousRecognitionAsync();
        return;
    }
    // Every word of the sentence has been spoken by now: what the microphone recorded up to the
    // release goes to the recognizer, and its stop ends the utterance there. Its final phrase (and
    // so the stop at the completed sentence) comes at once, not after the engine has heard its
    // end-of-speech silence.
    SendRecordedSamples();
    StopContinuousRecognitionAsync();
}

void SpeechToText::StopContinuousRecognitionAsync() { StopRecognition().Forget(); }

void SpeechToText::EndPressWithoutText() {
    _stopRecognitionAtRecognizedHandler.store(false, std::memory_order_release);
    if (!microfoneRecordingToggle.exchange(false, std::memory_order_acq_rel)) return;
    RaiseCompleted("");
}

Task<void> SpeechToText::StopRecognition() {
    const auto keepAlive = shared_from_this();
    _stopRecognitionAtRecognizedHandler.store(false, std::memory_order_release);
    // One exchange, so that a stop from the physics step and one from a handler never both proceed.
    if (!microfoneRecordingToggle.exchange(false, std::memory_order_acq_rel)) {
        Log::Info("Microfone is  not recording Recording, recognition is already stopped");
        co_return;
    }
    if (State() == RecognizerState::NotStarted) RaiseCompleted("");
    const std::uint64_t press = pressCount_.load(std::memory_order_acquire);
    const auto recognizer = CurrentRecognizer();
    if (recognizer != nullptr) co_await recognizer->StopContinuousRecognitionAsync().ResumeAnywhere();
    if (pressCount_.load(std::memory_order_acquire) == press) SetState(RecognizerState::NotStarted);
}

// ---------------------------------------------------------------------------------------------
// Helpers

void SpeechToText::ShowNotification(NotifcationType type) {
    if (SpeechButtonNotification != nullptr) SpeechButtonNotification->ShowSpeakButtonNotification(type);
}

void SpeechToText::RaiseCompleted(const std::string& text, std::optional<NotifcationType> notification) {
    if (pressCompleted_.exchange(true, std::memory_order_acq_rel)) return;
    // Queued first, so that whoever the completion wakes finds it there.
    if (notification) queuedNotification_.store(notification, std::memory_order_release);
    OnSpeechToTextCompleted.Raise(text);
}

const std::string& SpeechToText::SelectedMicrofoneName() const {
    static const std::string none;
    return MicrofonesController != nullptr ? MicrofonesController->SelectedMicrofoneName() : none;
}

}  // namespace companion
