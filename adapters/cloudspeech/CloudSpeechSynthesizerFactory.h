#pragma once
// Makes CloudSpeechSynthesizers for the regions of the speech service. Create throws
// std::invalid_argument (a std::runtime_error would hide the cause) for a region that is not a
// region name. Thread rules: Create may be called from any thread.

#include <utility>

#include "adapters/cloudspeech/CloudSpeechOptions.h"
#include "platform/speech/SpeechSynthesizerFactory.h"

namespace companion {

class CloudSpeechSynthesizerFactory final : public SpeechSynthesizerFactory {
public:
    explicit CloudSpeechSynthesizerFactory(CloudSpeechOptions options = {}) : options_(std::move(options)) {}
    std::unique_ptr<SpeechSynthesizer> Create(const SpeechConfig& config) override;

private:
    const CloudSpeechOptions options_;
};

}  // namespace companion
