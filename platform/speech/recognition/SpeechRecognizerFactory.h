#pragma once
// Creates continuous speech recognizers from a recognition configuration and the audio input, the
// way a client library builds a recognizer from its speech config and audio config. A component
// holds a factory, wired by the composition root, and never names an engine.
//
// Create throws std::runtime_error (or an engine's own error derived from it) when no recognizer
// can be made for the configuration; a language the engine cannot recognise is reported later, by
// a Canceled event with an error when recognition starts. Thread rules: Create may be called from
// any thread.

#include <memory>

#include "platform/speech/SpeechConfig.h"
#include "platform/speech/recognition/AudioConfig.h"
#include "platform/speech/recognition/SpeechRecognizer.h"

namespace companion {

class SpeechRecognizerFactory {
public:
    virtual ~SpeechRecognizerFactory() = default;

    virtual std::unique_ptr<SpeechRecognizer> Create(const SpeechConfig& config, const AudioConfig& audioConfig) = 0;
};

}  // namespace companion
