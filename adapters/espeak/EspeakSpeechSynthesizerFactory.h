#pragma once
// Makes local espeak-ng synthesizers. All synthesizers of one factory share one engine thread,
// started with the first of them; see EspeakSpeechSynthesizer for what they speak. The composition
// root registers the factory for the region "local".
// Thread rules: Create may be called from any thread.

#include <memory>
#include <mutex>

#include "adapters/espeak/EspeakEngine.h"
#include "adapters/espeak/EspeakSpeechSynthesizer.h"
#include "adapters/espeak/EspeakSynthesisObserver.h"
#include "platform/speech/SpeechSynthesizerFactory.h"

namespace companion {

class EspeakSpeechSynthesizerFactory final : public SpeechSynthesizerFactory {
public:
    explicit EspeakSpeechSynthesizerFactory(EspeakSynthesisObserver observer = {});

    std::unique_ptr<SpeechSynthesizer> Create(const SpeechConfig& config) override;
    // The same, for a caller that speaks in avatars' variants.
    std::unique_ptr<EspeakSpeechSynthesizer> CreateEspeak(const SpeechConfig& config);

private:
    EspeakSynthesisObserver observer_;
    std::mutex mutex_;
    std::shared_ptr<EspeakEngine> engine_;  // guarded by mutex_
};

}  // namespace companion
