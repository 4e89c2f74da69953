#pragma once
// Turns what the user says while holding the speak button into text, and feeds the microphone to
// the recognizer.
//
// Recognition. A press (StartSpeechRecognitionAsync) checks the microphone permission, the speech
// service's credentials and the presence of a microphone (each failure shows its speak-button
// notification and completes the press with the empty text), starts the selected microphone and the
// recognizer's continuous recognition. Partial and final results accumulate into one text: the
// settled phrases, each followed by a space, then HipothesisMark and the current partial hypothesis.
// The end of speech completes the press with that text, the mark removed and trimmed
// (OnSpeechToTextCompleted). A release asks for a stop after the current sentence: at the next
// final phrase, or at the latest more than 6 s later; a release before any speech was detected
// stops at once, completing with the empty text. As the user has said everything by the release,
// the release sends the recording up to that moment and stops the recognizer, which ends the
// utterance there: the final phrase arrives at once instead of after the engine's end-of-speech
// silence, and the stop follows it as above. A recognizer cancelled with an error leads to a
// connectivity check on the next frame, and to a restart with a new recognizer only when the network
// is back and the button is still held; any other error (an engine that cannot run, a refused key,
// an answer that is no recognition) ends the press with the TryAgain notification, without a
// restart, also when it comes after the release. A press completes once, and
// its end of speech also stops recognition and (at the next physics step) the microphone, so that
// nothing is heard outside a press even while the button stays held through the answer; a
// recognizer replaced during a press (new configuration or language) ends it with the empty text.
// An engine without a model for the profile's language says so at each press
// (NoSpeechRecognitionForLanguage) instead of trying. The recognizer is created from the backend's speech key and
// region when the configuration arrives, and re-created when the profile's language changes.
//
// Streaming (the physics step, FixedUpdate). While a press is recognised, the samples the
// microphone recorded since the previous step go as 16-bit PCM into the recognizer's push stream;
// the recording also loops, muted, into the voice spectrum display. The first step after a stop
// reports the press's recorded-speech time (OnVoiceConvertedToTextEvent) and ends the microphone.
// The step allocates nothing when there is nothing new to send.
//
// The recorded-speech counter grows at each partial result by how much longer its hypothesis is
// than the previous one of the same phrase, so it measures the speech heard, not the sum of
// overlapping hypotheses.
//
// Threads. The frame and physics steps, the press, the release and the configuration events run on
// the main thread. The recognizer's handlers run on its own thread: they write only the state, the
// text and the flags, and raise OnSpeechToTextCompleted there, so its subscribers must accept any
// thread; so may StopContinuousRecognitionAsync run there. The flags and the state are atomic; the
// text is guarded by a mutex so that a partial and a final result arriving together cannot
// interleave their cut-and-append steps; the recognizer, its stream and its language are guarded
// by another, and an old recognizer is always released outside it. Handlers hold only a weak
// reference to the component and ignore events of a recognizer that has been replaced.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversation/NotifcationType.h"
#include "platform/async/Event.h"
#include "platform/async/Subscription.h"
#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"
#include "speech/RecognizerState.h"

namespace companion {

class AudioClip;
class AudioSource;
class CheckInternetConnectionService;
class ConfigurationManager;
class MicrofonesController;
class Microphone;
class MicrophonePermission;
class PushAudioInputStream;
class SpeechButtonNotification;
class SpeechRecognizer;
class SpeechRecognizerFactory;
class VoiceSpectrumDisplay;
struct RecognitionEventArgs;
struct SessionEventArgs;
struct SpeechRecognitionCanceledEventArgs;
struct SpeechRecognitionEventArgs;

class SpeechToText : public Component {
public:
    // The platform's recognition engine, microphone and permission, chosen by the composition root.
    SpeechToText(SpeechRecognizerFactory& recognizerFactory, Microphone& microphone, MicrophonePermission& permission);
    ~SpeechToText() override;

    // Scene references.
    SceneRef<companion::ConfigurationManager> ConfigurationManager;
    SceneRef<companion::MicrofonesController> MicrofonesController;
    SceneRef<companion::CheckInternetConnectionService> CheckInternetConnectionService;
    // The speak button's notification bubble and its pressed flag.
    SceneRef<companion::SpeechButtonNotification> SpeechButtonNotification;
    std::function<bool()> IsSpeechButtonPressed;
    // The spectrum display of the user's voice; the loopback plays into its muted output group.
    SceneRef<VoiceSpectrumDisplay> UserVoiceSpectrumMicrofone;
    // The microphone's audio source, taken from the object "MyAudioSource" at the first enable.
    SceneRef<AudioSource> audioSource;

    static constexpr std::string_view HipothesisMark = "[-]";
    // The recording the microphone is started with.
    static constexpr int RecordingLengthSeconds = 200;
    static constexpr int RecordingFrequency = 16000;
    // A stop after the current sentence happens at the latest this long after the release.
    static constexpr double StopAtRecognizedTimeoutSeconds = 6.0;

    // The result of a press: the recognised text, or "" when there is nothing to answer.
    Event<const std::string&> OnSpeechToTextCompleted;
    // Once per press, when the microphone stops: the recorded-speech counter in seconds.
    Event<float> OnVoiceConvertedToTextEvent;

    // Starts recognition for a press, keeping an existing recognizer. Main thread.
    Task<void> StartSpeechRecognitionAsync();
    // Asks for a stop once the current sentence is final. Main thread.
    void StopContinuousRecognitionAtCompletedSentece();
    // Stops recognition now; fire-and-forget. Any thread.
    void StopContinuousRecognitionAsync();

    // Float samples as 16-bit signed little-endian PCM: each sample × 32767, rounded to nearest with
    // ties to even, limited to -32768 ... 32767 (NaN is silence). The second form writes into a
    // caller's buffer, reusing its storage.
    static std::vector<std::uint8_t> ConvertAudioClipDataToInt16ByteArray(std::span<const float> data);
    static void ConvertAudioClipDataToInt16ByteArray(std::span<const float> data, std::vector<std::uint8_t>& bytes);

    // The cut-and-append steps of a partial result and of a final phrase. Any thread.
    void AppendRecognizingToCurrentText(std::string_view text);
    void AppendRegonizedToCurrentText(std::string_view text);

    // Read-only views of the state, for the frame, other components and tests. Any thread.
    RecognizerState State() const { return _recognizerState.load(std::memory_order_acquire); }
    std::string CurrentRecordedText() const;
    bool MicrofoneRecordingToggle() const { return microfoneRecordingToggle.load(std::memory_order_acquire); }
    bool MicPermissionGranted() const { return micPermissionGranted.load(std::memory_order_acquire); }
    bool StopAtRecognizedRequested() const {
        return _stopRecognitionAtRecognizedHandler.load(std::memory_order_acquire);
    }
    double CurrentRecordingMiliseconds() const { return _currentRecordingMiliseconds.load(std::memory_order_acquire); }
    // The language the current recognizer was created with; empty before the first.
    std::string RecognizerLanguage() const;
    bool HasRecognizer() const;
    // The engine has no model for the profile's language, so there is no recognizer. Main thread.
    bool RecognitionLanguageUnsupported() const { return languageUnsupported_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;

private:
    // The seven subscriptions on one recognizer, removed when it is released.
    struct RecognizerSubscriptions {
        Subscription recognizing;
        Subscription recognized;
        Subscription canceled;
        Subscription sessionStarted;
        Subscription sessionStopped;
        Subscription speechStartDetected;
        Subscription speechEndDetected;
    };
    // What the recognizer mutex guards, moved out as a whole when a recognizer is replaced.
    struct RecognizerSlot {
        std::shared_ptr<SpeechRecognizer> recognizer;
        std::shared_ptr<PushAudioInputStream> pushStream;
        RecognizerSubscriptions subscriptions;
    };

    Task<void> StartRecognitionInternal(bool recreateRecognizer);
    bool CreateSpeechRecognizer(bool recreate);
    bool GetMicrofonePermission();
    void ReleaseSpeachRecognizer();
    Task<void> StopRecognition();
    void OnBotConfigurationChanged();
    void OnCheckInternetConnectionUpdate(bool isConnected);
    // Ends a press that is still recording with the empty text (its recognizer was replaced or
    // failed for good). Any thread.
    void EndPressWithoutText();

    void SessionStartedHandler(const SessionEventArgs& e);
    void SessionStoppedHandler(const SessionEventArgs& e);
    void SpeechStartDetectedHandler(const RecognitionEventArgs& e);
    void SpeechEndDetectedHandler(const RecognitionEventArgs& e);
    void RecognizingHandler(const SpeechRecognitionEventArgs& e);
    void RecognizedHandler(const SpeechRecognitionEventArgs& e);
    void CanceledHandler(const SpeechRecognitionCanceledEventArgs& e);

    RecognizerSubscriptions Subscribe(SpeechRecognizer& recognizer, std::uint64_t generation);
    static void Unsubscribe(RecognizerSlot& slot);
    // Drops a released recognizer: its handlers first, then the recognizer, then its stream.
    static void Dispose(RecognizerSlot slot);
    std::shared_ptr<SpeechRecognizer> CurrentRecognizer() const;
    std::shared_ptr<PushAudioInputStream> CurrentPushStream() const;

    void ShowNotification(NotifcationType type);
    // Once per press: a later call does nothing. The notification is queued for the frame step.
    void RaiseCompleted(const std::string& text, std::optional<NotifcationType> notification = std::nullopt);
    void SetState(RecognizerState state) { _recognizerState.store(state, std::memory_order_release); }
    const std::string& SelectedMicrofoneName() const;
    void StartMicrophone();
    // Writes what the microphone recorded since the last write (up to `position`) to the stream.
    void SendRecordedSamples();
    void SendRecordedSamples(std::int32_t position);
    std::int32_t MaximumRecordedQuestionInSeconds() const;
    static void CutAtHipothesisMark(std::string& text);

    SpeechRecognizerFactory& recognizerFactory_;
    Microphone& microphone_;
    MicrophonePermission& permission_;

    mutable std::mutex recognizerMutex_;
    RecognizerSlot slot_;            // guarded by recognizerMutex_
    std::string recognizerLanguage;  // guarded by recognizerMutex_
    // Bumped whenever the recognizer is replaced or released; handlers of older ones do nothing.
    std::atomic<std::uint64_t> generation_{0};

    mutable std::mutex textMutex_;
    std::string _currentRecordedText;                     // guarded by textMutex_
    std::chrono::nanoseconds lastHypothesisDuration_{0};  // guarded by textMutex_

    std::atomic<RecognizerState> _recognizerState{RecognizerState::NotStarted};
    std::atomic<bool> microfoneRecordingToggle{false};
    std::atomic<bool> micPermissionGranted{false};
    std::atomic<bool> _stopRecognitionAtRecognizedHandler{false};
    std::atomic<double> _stopRecognitionAtRecognizedHandlerTimer{0.0};
    std::atomic<double> _currentRecordingMiliseconds{0.0};
    std::atomic<bool> _setCheckInternetConnection{false};
    // Set once the current press has raised its completion: a press completes once, and events
    // of a recognizer still stopping after that are not a second question.
    std::atomic<bool> pressCompleted_{false};
    // Counts presses, so a stop that ends after a new press began leaves that press's state alone.
    std::atomic<std::uint64_t> pressCount_{0};
    // A notification noticed on the recognizer's thread, shown by the frame step.
    std::atomic<std::optional<NotifcationType>> queuedNotification_{std::nullopt};

    // Main thread only.
    std::int32_t lastSample = 0;
    std::shared_ptr<AudioClip> recording_;
    std::vector<std::uint8_t> pcmBuffer_;
    Subscription connectivitySubscription_;
    Subscription configurationReadySubscription_;
    Subscription profileChangedSubscription_;
    bool firstEnableDone_ = false;
    // The last creation failed because the engine has no model for the profile's language.
    bool languageUnsupported_ = false;
};

}  // namespace companion
