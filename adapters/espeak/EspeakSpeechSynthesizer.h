#pragma once
// The local speech synthesizer: speaks the app's SSML document with espeak-ng and returns the audio
// as a 16-bit mono RIFF/WAVE file at espeak-ng's rate (SampleRate()).
//
// From the document it takes the voice (mapped to an espeak-ng voice by its locale; the
// configuration's synthesis language when the document names none), the express-as style (mapped
// to rate, pitch, range and volume, and to the whisper variant for "Whispering") and the text; an
// avatar's variant (EspeakVariant) gives the voice its colour. See
// EspeakVoiceMap for the tables. A document that is not well-formed SSML, or names a voice espeak-ng
// does not have, is cancelled with reason Error and code BadRequest; espeak-ng failing to start or
// to synthesize, with code RuntimeError. espeak-ng has no profanity filter, so every profanity
// option speaks the text as given; the subscription key is not used by the local engine.
//
// StopSpeakingAsync cancels the synthesis in flight between two blocks of audio, and those queued
// behind it before they start; each completes Canceled with reason CancelledByUser.
//
// Thread rules: as SpeechSynthesizer. Synthesis runs on the shared engine's worker thread, where
// the results complete.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "adapters/espeak/EspeakEngine.h"
#include "adapters/espeak/EspeakSynthesisObserver.h"
#include "adapters/espeak/EspeakVariant.h"
#include "platform/speech/SpeechConfig.h"
#include "platform/speech/SpeechSynthesizer.h"

namespace companion {

class EspeakSpeechSynthesizer final : public SpeechSynthesizer {
public:
    EspeakSpeechSynthesizer(std::shared_ptr<EspeakEngine> engine, const SpeechConfig& config,
                            EspeakSynthesisObserver observer = {});
    ~EspeakSpeechSynthesizer() override;

    Task<SpeechSynthesisResult> SpeakSsmlAsync(std::string ssml) override;
    // The same in an avatar's variant of the voice.
    Task<SpeechSynthesisResult> SpeakSsmlAsync(std::string ssml, EspeakVariant variant);
    Task<void> StopSpeakingAsync() override;

private:
    // A synthesis started under one stop generation is cancelled once the generation moves on.
    struct StopState {
        std::atomic<std::uint64_t> generation{0};
    };

    static SpeechSynthesisResult Synthesize(const std::string& ssml, const std::string& fallbackLanguage,
                                            const EspeakVariant& variant, const StopState& stop,
                                            std::uint64_t generation, const EspeakSynthesisObserver& observer);

    std::shared_ptr<EspeakEngine> engine_;
    std::string language_;
    EspeakSynthesisObserver observer_;
    std::shared_ptr<StopState> stop_ = std::make_shared<StopState>();
};

}  // namespace companion
