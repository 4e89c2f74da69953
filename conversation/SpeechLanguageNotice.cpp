/*
 * Keeps a label in step with the language chosen on the page. Each frame Update asks
 * HasSpeechInput about that language and sets the label to the notice or to nothing. The answer
 * comes from the app's own recognizer if it was made for the same language code, then from the
 * answers kept in known_, and last from a trial creation whose result is stored there.
 */
#include "conversation/SpeechLanguageNotice.h"

#include <exception>
#include <memory>

#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/log/Log.h"
#include "platform/speech/SpeechConfig.h"
#include "platform/speech/recognition/AudioConfig.h"
#include "platform/speech/recognition/PushAudioInputStream.h"
#include "platform/speech/recognition/SpeechRecognizer.h"
#include "platform/speech/recognition/SpeechRecognizerFactory.h"
#include "platform/speech/recognition/UnsupportedRecognitionLanguageError.h"
#include "speech/SpeechToText.h"
#include "speech/TextToSpeech.h"

namespace companion {

const SpeechLanguageNotice::Messages SpeechLanguageNotice::_noSpeechInputMessages = {
    {"English",
     "Speech recognition is not available in English on this device. You can type your questions on the main "
     "screen."},
    {"Română",
     "Recunoașterea vocală nu este disponibilă în limba română pe acest dispozitiv. Poți scrie întrebările pe "
     "ecranul principal."},
    {"Español",
     "El reconocimiento de voz no está disponible en español en este dispositivo. Puedes escribir tus preguntas en "
     "la pantalla principal."},
};

bool SpeechLanguageNotice::HasSpeechInput(const std::string& language) {
    // A throwaway profile, filled only so that the language name goes through the same mapping to
    // a code as a real profile's does.
    PlayerBotConfiguration chosen;
    chosen.Language = language;
    const std::string code = TextToSpeech::SpeachLanguageFromConfiguration(&chosen);
    // Asked before the stored answers, so what the app's recognizer reports wins over an earlier
    // trial. If it has no recognizer and no refusal on record, the search goes on below.
    if (SpeechToText != nullptr && SpeechToText->RecognizerLanguage() == code) {
        if (SpeechToText->HasRecognizer()) return true;
        if (SpeechToText->RecognitionLanguageUnsupported()) return false;
    }
    const auto configuration =
        ConfigurationManager != nullptr ? ConfigurationManager->ApplicationServerConfiguration() : nullptr;
    // Returns without storing anything, so the question is asked afresh once a configuration is
    // there.
    if (configuration == nullptr) return true;
    const auto& speech = configuration->CognitiveConfiguration;
    // Region and code together, so a change of region leads to a new trial.
    const std::string key = speech.CognitiveRegion + "|" + code;
    if (const auto found = known_.find(key); found != known_.end()) return found->second;
    bool heard = true;
    try {
        auto config = SpeechConfig::FromSubscription(speech.CognitiveApiKey, speech.CognitiveRegion);
        config.SpeechRecognitionLanguage = code;
        // Made and dropped unused: only whether the engine can make one for the language matters.
        (void)recognizers_.Create(config, AudioConfig::FromStreamInput(PushAudioInputStream::Create()));
    } catch (const UnsupportedRecognitionLanguageError&) {
        // The only path to a negative answer. Handlers are tried in order, so this one has to stay
        // ahead of the general one.
        heard = false;
    } catch (const std::exception& error) {
        // Another failure says nothing about the language; the press will tell its own story.
        Log::App(std::string("SpeechLanguageNotice: no recognizer to ask: ") + error.what());
    }
    // Stored after other failures too, as true. Update asks every frame, and without an entry each
    // frame would create another recognizer or log another line.
    known_.emplace(key, heard);
    return heard;
}

void SpeechLanguageNotice::Update() {
    if (Notice == nullptr || !ChosenLanguage) return;
    const std::string language = ChosenLanguage();
    std::string text = HasSpeechInput(language) ? std::string() : ScreenTexts::For(_noSpeechInputMessages, language);
    // Written only when it differs, so the label is left untouched on frames where nothing
    // changed.
    if (Notice->text != text) Notice->text = std::move(text);
}

}  // namespace companion
