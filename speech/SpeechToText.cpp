#include "speech/SpeechToText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "config/CheckInternetConnectionService.h"
#include "config/ConfigurationManager.h"
#include "conversation/SpeechButtonNotification.h"
#include "platform/async/MainThread.h"
#include "platform/engine/Bind.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/microphone/Microphone.h"
#include "platform/engine/microphone/MicrophonePermission.h"
#include "platform/engine/microphone/VoiceSpectrumDisplay.h"
#include "platform/log/Log.h"
#include "platform/speech/recognition/AudioConfig.h"
#include "platform/speech/recognition/PushAudioInputStream.h"
#include "platform/speech/recognition/SpeechRecognizer.h"
#include "platform/speech/recognition/SpeechRecognizerFactory.h"
#include "platform/speech/recognition/UnsupportedRecognitionLanguageError.h"
#include "platform/text/Trim.h"
#include "speech/MicrofonesController.h"
#include "speech/TextToSpeech.h"

namespace companion {

namespace {

// The key of the speech service's sample configuration: a configuration still holding it was
// never given real credentials.
constexpr std::string_view kSampleSubscriptionKey = "YourSubscriptionKey";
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

void SpeechToText::StartMicrophone() {
    recording_ = microphone_.Start(SelectedMicrofoneName(), true, RecordingLengthSeconds, RecordingFrequency);
    lastSample = 0;
    if (audioSource != nullptr) audioSource->clip = recording_;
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
// The recognizer

bool SpeechToText::CreateSpeechRecognizer(bool recreate) {
    COMPANION_ASSERT_MAIN_THREAD();
    const auto configuration =
        ConfigurationManager != nullptr ? ConfigurationManager->ApplicationServerConfiguration() : nullptr;
    if (configuration == nullptr || configuration->CognitiveConfiguration.CognitiveRegion.empty() ||
        configuration->CognitiveConfiguration.CognitiveApiKey == kSampleSubscriptionKey) {
        Log::Error(
            "The speech service credentials are missing: the configuration has no speech region or only the "
            "sample subscription key.");
        return false;
    }
    if (!recreate && HasRecognizer()) return true;

    const auto profile = ConfigurationManager->PlayerBotConfiguration();
    const std::string language = TextToSpeech::SpeachLanguageFromConfiguration(profile.get());
    auto config = SpeechConfig::FromSubscription(configuration->CognitiveConfiguration.CognitiveApiKey,
                                                 configuration->CognitiveConfiguration.CognitiveRegion);
    config.SpeechRecognitionLanguage = language;
    config.SetProfanity(ProfanityOption::Raw);

    RecognizerSlot created;
    created.pushStream = PushAudioInputStream::Create();
    languageUnsupported_ = false;
    try {
        created.recognizer = recognizerFactory_.Create(config, AudioConfig::FromStreamInput(created.pushStream));
    } catch (const UnsupportedRecognitionLanguageError& error) {
        Log::Error(std::string("Could not create the speech recognizer: ") + error.what());
        languageUnsupported_ = true;
        // The recognizer of the previous language must not go on listening for this one; the
        // language is recorded so that only a change of language tries again.
        ReleaseSpeachRecognizer();
        std::lock_guard lock(recognizerMutex_);
        recognizerLanguage = language;
        return false;
    } catch (const std::exception& error) {
        Log::Error(std::string("Could not create the speech recognizer: ") + error.what());
        return false;
    }
    if (created.recognizer == nullptr) {
        Log::Error("Could not create the speech recognizer: the engine gave none.");
        return false;
    }

    // Handlers subscribed now belong to the new generation; the old recognizer's are ignored from
    // the moment the generation moves on, even before they are removed.
    const std::uint64_t generation = generation_.fetch_add(1, std::memory_order_acq_rel) + 1;
    created.subscriptions = Subscribe(*created.recognizer, generation);
    RecognizerSlot previous;
    {
        std::lock_guard lock(recognizerMutex_);
        previous = std::exchange(slot_, std::move(created));
        recognizerLanguage = language;
    }
    Dispose(std::move(previous));
    return true;
}

void SpeechToText::ReleaseSpeachRecognizer() {
    RecognizerSlot released;
    {
        std::lock_guard lock(recognizerMutex_);
        released = std::exchange(slot_, {});
    }
    generation_.fetch_add(1, std::memory_order_acq_rel);
    Dispose(std::move(released));
}

void SpeechToText::Dispose(RecognizerSlot slot) {
    if (slot.recognizer == nullptr) {
        if (slot.pushStream != nullptr) slot.pushStream->Close();
        return;
    }
    Unsubscribe(slot);
    slot.recognizer.reset();
    if (slot.pushStream != nullptr) slot.pushStream->Close();
}

SpeechToText::RecognizerSubscriptions SpeechToText::Subscribe(SpeechRecognizer& recognizer, std::uint64_t generation) {
    // Each handler runs only while the component lives and its recognizer is the current one.
    const auto bind = [this, generation](auto member) {
        return Bind(this, [generation, member](SpeechToText& self, const auto& e) {
            if (self.generation_.load(std::memory_order_acquire) != generation) return;
            (self.*member)(e);
        });
    };
    RecognizerSubscriptions subscriptions;
    subscriptions.recognizing = recognizer.Recognizing.Subscribe(bind(&SpeechToText::RecognizingHandler));
    subscriptions.recognized = recognizer.Recognized.Subscribe(bind(&SpeechToText::RecognizedHandler));
    subscriptions.speechStartDetected =
        recognizer.SpeechStartDetected.Subscribe(bind(&SpeechToText::SpeechStartDetectedHandler));
    subscriptions.speechEndDetected =
        recognizer.SpeechEndDetected.Subscribe(bind(&SpeechToText::SpeechEndDetectedHandler));
    subscriptions.canceled = recognizer.Canceled.Subscribe(bind(&SpeechToText::CanceledHandler));
    subscriptions.sessionStarted = recognizer.SessionStarted.Subscribe(bind(&SpeechToText::SessionStartedHandler));
    subscriptions.sessionStopped = recognizer.SessionStopped.Subscribe(bind(&SpeechToText::SessionStoppedHandler));
    return subscriptions;
}

void SpeechToText::Unsubscribe(RecognizerSlot& slot) { slot.subscriptions = {}; }

std::shared_ptr<SpeechRecognizer> SpeechToText::CurrentRecognizer() const {
    std::lock_guard lock(recognizerMutex_);
    return slot_.recognizer;
}

std::shared_ptr<PushAudioInputStream> SpeechToText::CurrentPushStream() const {
    std::lock_guard lock(recognizerMutex_);
    return slot_.pushStream;
}

bool SpeechToText::HasRecognizer() const { return CurrentRecognizer() != nullptr; }

std::string SpeechToText::RecognizerLanguage() const {
    std::lock_guard lock(recognizerMutex_);
    return recognizerLanguage;
}

void SpeechToText::OnBotConfigurationChanged() {
    if (ConfigurationManager == nullptr) return;
    const auto profile = ConfigurationManager->PlayerBotConfiguration();
    if (TextToSpeech::SpeachLanguageFromConfiguration(profile.get()) == RecognizerLanguage()) return;
    // Without a configuration there are no credentials yet; its arrival creates the recognizer with
    // this profile's language.
    if (!ConfigurationManager->ApplicationServerConfigurationReady()) return;
    CreateSpeechRecognizer(true);
    // The press's recognizer is gone, whether or not it had heard speech yet.
    EndPressWithoutText();
}

// ---------------------------------------------------------------------------------------------
// Permission

bool SpeechToText::GetMicrofonePermission() {
    if (micPermissionGranted.load(std::memory_order_acquire)) return true;
    if (permission_.HasUserAuthorizedPermission(MicrophonePermission::RecordAudio)) {
        micPermissionGranted.store(true, std::memory_order_release);
        return true;
    }
    PermissionCallbacks callbacks;
    callbacks.PermissionGranted = Bind(this, [](SpeechToText& self, const std::string&) {
        self.micPermissionGranted.store(true, std::memory_order_release);
        Log::Info("Microfone Permision Granted");
    });
    callbacks.PermissionDenied = Bind(this, [](SpeechToText& self, const std::string&) {
        self.micPermissionGranted.store(false, std::memory_order_release);
        Log::Error("ERROR: Microphone access denied. This app cannot function without access to the microphone.");
    });
    permission_.RequestUserPermission(MicrophonePermission::RecordAudio, std::move(callbacks));
    return false;
}

// ---------------------------------------------------------------------------------------------
// Text accumulation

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
// Recognizer events (the recognizer's thread)

void SpeechToText::SessionStartedHandler(const SessionEventArgs& e) {
    Log::App("Speech recognition session started: " + e.SessionId);
}

void SpeechToText::SessionStoppedHandler(const SessionEventArgs&) {}

void SpeechToText::SpeechStartDetectedHandler(const RecognitionEventArgs&) { SetState(RecognizerState::SpeechStarted); }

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

void SpeechToText::CanceledHandler(const SpeechRecognitionCanceledEventArgs& e) {
    Log::Info("--------CANCELED: Reason=" + std::string(CancellationReasonName(e.Reason)));
    if (e.Reason == CancellationReason::Error) {
        Log::Info("CANCELED: ErrorDetails=" + e.ErrorDetails);
        Log::Info("CANCELED: Did you update the subscription info?");
        // Only a lost network can come back while the button is held; any other error would fail
        // again at once, so it ends the press instead of restarting in a loop.
        if (e.ErrorCode == CancellationErrorCode::ConnectionFailure ||
            e.ErrorCode == CancellationErrorCode::ServiceTimeout ||
            e.ErrorCode == CancellationErrorCode::ServiceUnavailable) {
            _setCheckInternetConnection.store(true, std::memory_order_release);
            return;
        }
        // The press ends here also when its release came first: its stop is then waiting for this
        // very answer, and nothing else would complete it.
        _stopRecognitionAtRecognizedHandler.store(false, std::memory_order_release);
        microfoneRecordingToggle.store(false, std::memory_order_release);
        RaiseCompleted("", NotifcationType::TryAgain);
        return;
    }
    RaiseCompleted("");
}

// ---------------------------------------------------------------------------------------------
// Frame step: the connectivity reaction

void SpeechToText::Update() {
    if (const auto notification = queuedNotification_.exchange(std::nullopt, std::memory_order_acq_rel)) {
        ShowNotification(*notification);
    }
    if (!_setCheckInternetConnection.exchange(false, std::memory_order_acq_rel)) return;
    if (CheckInternetConnectionService == nullptr) {
        // Nobody can tell whether the network is back, so the press ends as if it were not.
        RaiseCompleted("");
        return;
    }
    // One subscription at a time: two cancellations before one answer still get one answer.
    if (!connectivitySubscription_) {
        connectivitySubscription_ = CheckInternetConnectionService->OnCheckInternetConnectionEvent.Subscribe(
            Bind(this, &SpeechToText::OnCheckInternetConnectionUpdate));
    }
    CheckInternetConnectionService->StartCheckInternetConnection();
}

void SpeechToText::OnCheckInternetConnectionUpdate(bool isConnected) {
    connectivitySubscription_.Reset();
    if (isConnected) {
        Log::Info("--------SpeechToText - Internet Available");
        const bool pressed = IsSpeechButtonPressed && IsSpeechButtonPressed();
        if (MicrofoneRecordingToggle() && pressed) {
            StartRecognitionInternal(true).Forget();
            return;
        }
    } else {
        Log::Info("--------SpeechToText - Internet Not Available");
    }
    RaiseCompleted("");
}

// ---------------------------------------------------------------------------------------------
// Physics step: streaming the microphone

void SpeechToText::FixedUpdate() {
    if (!micPermissionGranted.load(std::memory_order_acquire)) return;
    const std::string& device = SelectedMicrofoneName();
    if (microphone_.DeviceCount() == 0 || !microphone_.IsRecording(device)) return;

    const std::int32_t position = microphone_.GetPosition(device);
    if (audioSource != nullptr && !audioSource->IsPlaying() && position >= 1) {
        audioSource->loop = true;
        audioSource->outputAudioMixerGroup =
            UserVoiceSpectrumMicrofone != nullptr ? &UserVoiceSpectrumMicrofone->MutedOutputGroup() : nullptr;
        audioSource->Play();
    }

    // After a stop nothing more goes to the stream: the recognizer has ended its utterance, and the
    // bytes would wait there for the next press.
    if (microfoneRecordingToggle.load(std::memory_order_acquire)) SendRecordedSamples(position);
    // After a wrap of the looping recording the position is below the last one; what lay between
    // them is skipped, which only happens after a whole recording's length.
    lastSample = position;

    if (!microfoneRecordingToggle.load(std::memory_order_acquire)) {
        const double recorded = _currentRecordingMiliseconds.exchange(0.0, std::memory_order_acq_rel);
        OnVoiceConvertedToTextEvent.Raise(static_cast<float>(recorded / 1000.0));
        microphone_.End(device);
        lastSample = 0;
    } else if (_stopRecognitionAtRecognizedHandler.load(std::memory_order_acquire) &&
               GetTime().RealtimeSinceStartup() -
                       _stopRecognitionAtRecognizedHandlerTimer.load(std::memory_order_relaxed) >
                   StopAtRecognizedTimeoutSeconds) {
        StopContinuousRecognitionAsync();
    }
}

void SpeechToText::SendRecordedSamples() {
    const std::string& device = SelectedMicrofoneName();
    if (microphone_.DeviceCount() == 0 || !microphone_.IsRecording(device)) return;
    // The release: what the device is still capturing belongs to the question.
    const std::int32_t position = microphone_.GetPositionUpToNow(device);
    SendRecordedSamples(position);
    lastSample = position;
}

void SpeechToText::SendRecordedSamples(std::int32_t position) {
    if (position - lastSample < 1 || recording_ == nullptr) return;
    const auto samples = Microphone::RecordedSamples(*recording_, lastSample, position);
    ConvertAudioClipDataToInt16ByteArray(samples, pcmBuffer_);
    if (!pcmBuffer_.empty()) {
        if (const auto stream = CurrentPushStream()) stream->Write(pcmBuffer_);
    }
}

namespace {

std::int16_t ToPcm16(float sample) {
    float scaled = sample * 32767.0f;
    scaled = scaled == scaled ? scaled : 0.0f;
    scaled = scaled < -32768.0f ? -32768.0f : scaled;
    scaled = scaled > 32767.0f ? 32767.0f : scaled;
    // Adding and taking away 1.5 × 2^23 leaves the nearest integer, ties to even, as the default
    // rounding of float addition does.
    const float rounded = (scaled + 12582912.0f) - 12582912.0f;
    return static_cast<std::int16_t>(static_cast<std::int32_t>(rounded));
}

}  // namespace

void SpeechToText::ConvertAudioClipDataToInt16ByteArray(std::span<const float> data, std::vector<std::uint8_t>& bytes) {
    bytes.resize(data.size() * 2);
    const float* in = data.data();
    std::uint8_t* out = bytes.data();
    const std::size_t count = data.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight samples at a time. NaN becomes 0 and the top is limited in float; the conversion
    // rounds to nearest with ties to even (the default rounding mode, which the app never changes);
    // the saturating pack limits the bottom, where the conversion of anything below -2^31 also
    // lands. The compiler's own vectorisation of the loop below is several times slower, as it
    // turns the limits into blends after the conversion. x86 is little-endian, as the bytes are.
    const __m128 scale = _mm_set1_ps(32767.0f);
    for (; i + 8 <= count; i += 8) {
        __m128 low = _mm_mul_ps(_mm_loadu_ps(in + i), scale);
        __m128 high = _mm_mul_ps(_mm_loadu_ps(in + i + 4), scale);
        low = _mm_min_ps(_mm_and_ps(low, _mm_cmpord_ps(low, low)), scale);
        high = _mm_min_ps(_mm_and_ps(high, _mm_cmpord_ps(high, high)), scale);
        const __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(low), _mm_cvtps_epi32(high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), packed);
    }
#endif
    for (; i < count; ++i) {
        const auto bits = static_cast<std::uint16_t>(ToPcm16(in[i]));
        out[2 * i] = static_cast<std::uint8_t>(bits & 0xFF);
        out[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
    }
}

std::vector<std::uint8_t> SpeechToText::ConvertAudioClipDataToInt16ByteArray(std::span<const float> data) {
    std::vector<std::uint8_t> bytes;
    ConvertAudioClipDataToInt16ByteArray(data, bytes);
    return bytes;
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

std::int32_t SpeechToText::MaximumRecordedQuestionInSeconds() const {
    const auto configuration =
        ConfigurationManager != nullptr ? ConfigurationManager->ApplicationServerConfiguration() : nullptr;
    return configuration != nullptr ? configuration->AplicationSettings.MaximumRecordedQuestionInSeconds : 0;
}

}  // namespace companion
