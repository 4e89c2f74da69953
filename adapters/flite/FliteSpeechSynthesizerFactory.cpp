/*
 * Builds the voice map once and lends it, with one engine, to every synthesizer it creates.
 */
#include "adapters/flite/FliteSpeechSynthesizerFactory.h"

#include <utility>

namespace companion {

FliteSpeechSynthesizerFactory::FliteSpeechSynthesizerFactory(FliteVoiceBook book, FliteSynthesisObserver observer)
    : voices_(std::make_shared<const FliteVoiceMap>(std::move(book))), observer_(std::move(observer)) {}

std::unique_ptr<SpeechSynthesizer> FliteSpeechSynthesizerFactory::Create(const SpeechConfig& config) {
    std::shared_ptr<FliteEngine> engine;
    {
        // Keeps two simultaneous first calls from starting two engines; the synthesizer itself is
        // built outside the lock.
        std::lock_guard lock(mutex_);
        if (!engine_) engine_ = std::make_shared<FliteEngine>();
        engine = engine_;
    }
    return std::make_unique<FliteSpeechSynthesizer>(std::move(engine), voices_, config, observer_);
}

}  // namespace companion
