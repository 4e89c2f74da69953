#pragma once
// Makes OpenAiSpeechSynthesizers: every speech region the backend names is spoken by the configured
// speech server, since the deployment chose that engine; the configuration's key and region are not
// used. Thread rules: Create may be called from any thread.

#include <utility>

#include "adapters/openaispeech/OpenAiSpeechOptions.h"
#include "platform/speech/SpeechSynthesizerFactory.h"

namespace companion {

class OpenAiSpeechSynthesizerFactory final : public SpeechSynthesizerFactory {
public:
    explicit OpenAiSpeechSynthesizerFactory(OpenAiSpeechOptions options) : options_(std::move(options)) {}
    std::unique_ptr<SpeechSynthesizer> Create(const SpeechConfig& config) override;

private:
    const OpenAiSpeechOptions options_;
};

}  // namespace companion
