#pragma once
// Makes local flite synthesizers speaking with the given voice book. All synthesizers of one
// factory share one engine thread, started with the first of them; see FliteSpeechSynthesizer.
// Thread rules: Create may be called from any thread.

#include <memory>
#include <mutex>

#include "adapters/flite/FliteEngine.h"
#include "adapters/flite/FliteSpeechSynthesizer.h"
#include "adapters/flite/FliteVoiceMap.h"
#include "platform/speech/SpeechSynthesizerFactory.h"

namespace companion {

class FliteSpeechSynthesizerFactory final : public SpeechSynthesizerFactory {
public:
    explicit FliteSpeechSynthesizerFactory(FliteVoiceBook book = {}, FliteSynthesisObserver observer = {});

    std::unique_ptr<SpeechSynthesizer> Create(const SpeechConfig& config) override;

private:
    std::shared_ptr<const FliteVoiceMap> voices_;
    FliteSynthesisObserver observer_;
    std::mutex mutex_;
    std::shared_ptr<FliteEngine> engine_;  // guarded by mutex_
};

}  // namespace companion
