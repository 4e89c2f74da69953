#pragma once
// Creates pocketsphinx recognizers: the on-device engine that the speech region "local" names.
// The recognition language chooses the model (an empty one means en-us); the subscription key and
// the profanity option mean nothing to a local engine and are ignored (pocketsphinx masks nothing,
// as the raw profanity option asks). A language without an installed model is reported by the
// recognizer, as a Canceled event with an error, when recognition starts.
//
// Thread rules: Create may be called from any thread.

#include <memory>

#include "adapters/pocketsphinx/PocketsphinxOptions.h"
#include "platform/speech/recognition/SpeechRecognizerFactory.h"

namespace companion {

class PocketsphinxRecognizerFactory final : public SpeechRecognizerFactory {
public:
    explicit PocketsphinxRecognizerFactory(PocketsphinxOptions options = {});

    // Throws std::invalid_argument when the audio configuration has no stream.
    std::unique_ptr<SpeechRecognizer> Create(const SpeechConfig& config, const AudioConfig& audioConfig) override;

private:
    const PocketsphinxOptions options_;
};

}  // namespace companion
