/*
 * Passes the audio configuration's stream to a new recognizer, together with a copy of the
 * factory's options, which stay unchanged for later calls.
 */
#include "adapters/cloudspeech/CloudSpeechRecognizerFactory.h"

#include "adapters/cloudspeech/CloudSpeechRecognizer.h"

namespace companion {

std::unique_ptr<SpeechRecognizer> CloudSpeechRecognizerFactory::Create(const SpeechConfig& config,
                                                                       const AudioConfig& audioConfig) {
    return std::make_unique<CloudSpeechRecognizer>(config, options_, audioConfig.Stream);
}

}  // namespace companion
