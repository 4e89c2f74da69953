#pragma once
// The local English speech synthesizer: speaks the app's SSML document with flite's voices and
// returns the audio as a 16-bit mono RIFF/WAVE file at 16 kHz. Each sentence is an utterance of
// its own (FliteSentences), streamed block by block as flite makes it; of the pause flite opens an
// utterance with, 50 ms is kept.
//
// From the document it takes the voice (its neural name looked up in the voice book: which flite
// voice, at what pitch and pace), the express-as style (pitch, pitch spread and pace, see
// FliteVoiceMap) and the text. flite speaks English only: a document whose voice (or, without a
// voice, the configuration's synthesis language) is not English is cancelled with reason Error and
// code BadRequest, as is markup that is not well-formed SSML; the composition root sends other
// languages elsewhere. flite has no profanity filter and uses no subscription key.
//
// StopSpeakingAsync cancels the synthesis in flight at its next block of audio (flite hands its
// audio over a phrase at a time), and those queued behind it before they start; each completes
// Canceled with reason CancelledByUser.
//
// Thread rules: as SpeechSynthesizer. Synthesis runs on the shared engine's worker thread, where
// the results complete.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "adapters/flite/FliteEngine.h"
#include "adapters/flite/FliteVoiceMap.h"
#include "platform/speech/SpeechConfig.h"
#include "platform/speech/SpeechSynthesizer.h"

namespace companion {

// Called on the worker after each block of audio with the samples so far (tests hold it there).
using FliteSynthesisObserver = std::function<void(std::size_t samplesSoFar)>;

class FliteSpeechSynthesizer final : public SpeechSynthesizer {
public:
    FliteSpeechSynthesizer(std::shared_ptr<FliteEngine> engine, std::shared_ptr<const FliteVoiceMap> voices,
                           const SpeechConfig& config, FliteSynthesisObserver observer = {});
    ~FliteSpeechSynthesizer() override;

    Task<SpeechSynthesisResult> SpeakSsmlAsync(std::string ssml) override;
    // Streams each block flite makes, sentence after sentence.
    Task<SpeechSynthesisResult> SpeakSsmlStreamingAsync(std::string ssml, SynthesizedAudioObserver onAudio) override;
    Task<void> StopSpeakingAsync() override;

    // Whether a document in this voice (or, without one, this language) is one flite speaks.
    static bool SpeaksEnglish(const std::string& voiceName, const std::string& fallbackLanguage);

private:
    struct StopState {
        std::atomic<std::uint64_t> generation{0};
    };

    static SpeechSynthesisResult Synthesize(const std::string& ssml, const FliteVoiceMap& voices,
                                            const std::string& fallbackLanguage, const StopState& stop,
                                            std::uint64_t generation, const FliteSynthesisObserver& observer,
                                            const SynthesizedAudioObserver& onAudio);

    std::shared_ptr<FliteEngine> engine_;
    std::shared_ptr<const FliteVoiceMap> voices_;
    std::string language_;
    FliteSynthesisObserver observer_;
    std::shared_ptr<StopState> stop_ = std::make_shared<StopState>();
};

}  // namespace companion
