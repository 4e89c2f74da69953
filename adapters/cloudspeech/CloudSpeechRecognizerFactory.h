#pragma once
// Makes CloudSpeechRecognizers for the regions of the speech service. Create throws
// std::invalid_argument for a region that is not a region name. Thread rules: Create may be called
// from any thread.

#include <utility>

#include "adapters/cloudspeech/CloudSpeechOptions.h"
#include "platform/speech/recognition/SpeechRecognizerFactory.h"

namespace companion {

class CloudSpeechRecognizerFactory final : public SpeechRecognizerFactory {
public:
    explicit CloudSpeechRecognizerFactory(CloudSpeechOptions options = {}) : options_(std::move(options)) {}
    std::unique_ptr<SpeechRecognizer> Create(const SpeechConfig& config, const AudioConfig& audioConfig) override;

private:
    const CloudSpeechOptions options_;
};

}  // namespace companion
