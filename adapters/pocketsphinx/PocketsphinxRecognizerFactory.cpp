#include "adapters/pocketsphinx/PocketsphinxRecognizerFactory.h"

#include <stdexcept>

#include "adapters/pocketsphinx/PocketsphinxError.h"
#include "adapters/pocketsphinx/PocketsphinxModel.h"
#include "adapters/pocketsphinx/PocketsphinxRecognizer.h"
#include "platform/speech/recognition/UnsupportedRecognitionLanguageError.h"

namespace companion {

PocketsphinxRecognizerFactory::PocketsphinxRecognizerFactory(PocketsphinxOptions options)
    : options_(std::move(options)) {}

std::unique_ptr<SpeechRecognizer> PocketsphinxRecognizerFactory::Create(const SpeechConfig& config,
                                                                        const AudioConfig& audioConfig) {
    if (audioConfig.Stream == nullptr) throw std::invalid_argument("A pocketsphinx recognizer needs an audio stream.");
    const std::string& language =
        config.SpeechRecognitionLanguage.empty() ? std::string("en-us") : config.SpeechRecognitionLanguage;
    // Only the model's files are looked for here (the recognizer loads the model on its own thread):
    // a language without one can never be recognised, which the app tells the user once.
    try {
        (void)PocketsphinxModel::ForLanguage(options_.ModelRoot, language);
    } catch (const PocketsphinxError& error) {
        throw UnsupportedRecognitionLanguageError(error.what());
    }
    return std::make_unique<PocketsphinxRecognizer>(options_, config.SpeechRecognitionLanguage, audioConfig.Stream);
}

}  // namespace companion
