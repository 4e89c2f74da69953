/*
 * Builds espeak-ng synthesizers around one engine that is created on the first request and then
 * kept by the factory; Create only returns CreateEspeak's result as the base type.
 */
#include "adapters/espeak/EspeakSpeechSynthesizerFactory.h"

#include <utility>

#include "adapters/espeak/EspeakSpeechSynthesizer.h"

namespace companion {

EspeakSpeechSynthesizerFactory::EspeakSpeechSynthesizerFactory(EspeakSynthesisObserver observer)
    : observer_(std::move(observer)) {}

std::unique_ptr<SpeechSynthesizer> EspeakSpeechSynthesizerFactory::Create(const SpeechConfig& config) {
    return CreateEspeak(config);
}

std::unique_ptr<EspeakSpeechSynthesizer> EspeakSpeechSynthesizerFactory::CreateEspeak(const SpeechConfig& config) {
    std::shared_ptr<EspeakEngine> engine;
    {
        // Guards just the engine's creation; the local copy lets the synthesizer be constructed
        // outside the lock.
        std::lock_guard lock(mutex_);
        if (!engine_) engine_ = std::make_shared<EspeakEngine>();
        engine = engine_;
    }
    return std::make_unique<EspeakSpeechSynthesizer>(std::move(engine), config, observer_);
}

}  // namespace companion
