#include "adapters/pocketsphinx/PocketsphinxRecognizerFactory.h"

#include <stdexcept>

#include "adapters/pocketsphinx/PocketsphinxRecognizer.h"

namespace companion {

PocketsphinxRecognizerFactory::PocketsphinxRecognizerFactory(PocketsphinxOptions options)
    : options_(std::move(options)) {}

std::unique_ptr<SpeechRecognizer> PocketsphinxRecognizerFactory::Create(const SpeechConfig& config,
                                                                        const AudioConfig& audioConfig) {
    if (audioConfig.Stream == nullptr) throw std::invalid_argument("A pocketsphinx recognizer needs an audio stream.");
    return std::make_unique<PocketsphinxRecognizer>(options_, config.SpeechRecognitionLanguage, audioConfig.Stream);
}

}  // namespace companion
