#pragma once
// Creates speech synthesizers from a speech configuration, the way a client library builds a
// synthesizer from its speech config (with no audio output device: the audio comes back in the
// result). A component holds a factory, wired by the composition root, and never names an engine.
//
// Create throws std::runtime_error (or an engine's own error derived from it) when no synthesizer
// can be made for the configuration. Thread rules: Create may be called from any thread.

#include <memory>

#include "platform/speech/SpeechConfig.h"
#include "platform/speech/SpeechSynthesizer.h"

namespace companion {

class SpeechSynthesizerFactory {
public:
    virtual ~SpeechSynthesizerFactory() = default;

    virtual std::unique_ptr<SpeechSynthesizer> Create(const SpeechConfig& config) = 0;
};

}  // namespace companion
