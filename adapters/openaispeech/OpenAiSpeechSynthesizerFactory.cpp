/*
 * Builds a synthesizer per call, each with its own copy of the options and its own thread.
 */
#include "adapters/openaispeech/OpenAiSpeechSynthesizerFactory.h"

#include "adapters/openaispeech/OpenAiSpeechSynthesizer.h"

namespace companion {

std::unique_ptr<SpeechSynthesizer> OpenAiSpeechSynthesizerFactory::Create(const SpeechConfig& /*config*/) {
    return std::make_unique<OpenAiSpeechSynthesizer>(options_);
}

}  // namespace companion
