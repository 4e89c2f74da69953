/*
 * Builds recognizers for the transcription server: each gets its own copy of the options and
 * shares the caller's push stream, which is checked before a recognizer is made.
 */
#include "adapters/openaispeech/OpenAiSpeechRecognizerFactory.h"

#include <stdexcept>

#include "adapters/openaispeech/OpenAiSpeechRecognizer.h"

namespace companion {

std::unique_ptr<SpeechRecognizer> OpenAiSpeechRecognizerFactory::Create(const SpeechConfig& config,
                                                                        const AudioConfig& audioConfig) {
    if (!audioConfig.Stream) throw std::invalid_argument("The audio configuration has no push stream.");
    return std::make_unique<OpenAiSpeechRecognizer>(config, options_, audioConfig.Stream);
}

}  // namespace companion
