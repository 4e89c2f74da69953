#pragma once
// Makes OpenAiSpeechRecognizers: every speech region the backend names is recognised by the
// configured transcription server, since the deployment chose that engine. Thread rules: Create may
// be called from any thread.

#include <utility>

#include "adapters/openaispeech/OpenAiSpeechOptions.h"
#include "platform/speech/recognition/SpeechRecognizerFactory.h"

namespace companion {

class OpenAiSpeechRecognizerFactory final : public SpeechRecognizerFactory {
public:
    explicit OpenAiSpeechRecognizerFactory(OpenAiSpeechOptions options) : options_(std::move(options)) {}
    // Throws std::invalid_argument when the audio configuration has no stream.
    std::unique_ptr<SpeechRecognizer> Create(const SpeechConfig& config, const AudioConfig& audioConfig) override;

private:
    const OpenAiSpeechOptions options_;
};

}  // namespace companion
