// SpeechToText: the recognizer and its sessions. One recognizer at a time, created from the
// backend's speech credentials in the profile's language and replaced as a whole (recognizer, push
// stream, handlers) under the recognizer mutex; each replacement moves the generation on, so the
// handlers of an old recognizer that still fire do nothing.

#include <exception>
#include <utility>

#include "config/ConfigurationManager.h"
#include "platform/async/MainThread.h"
#include "platform/engine/Bind.h"
#include "platform/log/Log.h"
#include "platform/speech/recognition/AudioConfig.h"
#include "platform/speech/recognition/PushAudioInputStream.h"
#include "platform/speech/recognition/SpeechRecognizer.h"
#include "platform/speech/recognition/SpeechRecognizerFactory.h"
#include "platform/speech/recognition/UnsupportedRecognitionLanguageError.h"
#include "speech/SpeechToText.h"
#include "speech/TextToSpeech.h"

namespace companion {

namespace {

// The key of the speech service's sample configuration: a configuration still holding it was
// never given real credentials.
constexpr std::string_view kSampleSubscriptionKey = "YourSubscriptionKey";

}  // namespace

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
// Session events (the recognizer's thread)

void SpeechToText::SessionStartedHandler(const SessionEventArgs& e) {
    Log::App("Speech recognition session started: " + e.SessionId);
}

void SpeechToText::SessionStoppedHandler(const SessionEventArgs&) {}

void SpeechToText::SpeechStartDetectedHandler(const RecognitionEventArgs&) { SetState(RecognizerState::SpeechStarted); }

}  // namespace companion
