/*
 * Builds a new synthesizer on each call, from the caller's config and the factory's own fixed
 * options.
 */
#include "adapters/cloudspeech/CloudSpeechSynthesizerFactory.h"

#include "adapters/cloudspeech/CloudSpeechSynthesizer.h"

namespace companion {

std::unique_ptr<SpeechSynthesizer> CloudSpeechSynthesizerFactory::Create(const SpeechConfig& config) {
    return std::make_unique<CloudSpeechSynthesizer>(config, options_);
}

}  // namespace companion
