#pragma once
// A text-to-speech engine as a speech service client library offers it: SSML in, the synthesized
// audio out as the bytes of a RIFF/WAVE file in the result. The engine never plays audio itself; the
// app decodes and plays the bytes. Implementations: the espeak-ng adapter (adapters/espeak) and the
// test double (tests/doubles/speech).
//
// Thread rules: both calls may be made from any thread. SpeakSsmlAsync's task completes on a thread
// of the engine. StopSpeakingAsync cancels every synthesis in flight or queued, whose results then
// complete as Canceled with reason CancelledByUser; its own task completes once they have.
// Failures of the engine or of the markup are results (Canceled with reason Error and a code), not
// exceptions. Destroying the synthesizer cancels what is in flight or queued; those results still
// arrive, as Canceled.
//
// SpeakSsmlStreamingAsync is SpeakSsmlAsync that also hands the audio over block by block as the
// engine makes it (SynthesizedAudioBlock), so a player can start before the whole line is made; the
// completed result still carries the whole file, the blocks put together. An engine that makes a
// line in one piece hands over no blocks (the default).

#include <string>
#include <utility>

#include "platform/async/Task.h"
#include "platform/speech/SpeechSynthesisResult.h"
#include "platform/speech/SynthesizedAudioBlock.h"

namespace companion {

class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;

    virtual Task<SpeechSynthesisResult> SpeakSsmlAsync(std::string ssml) = 0;
    virtual Task<SpeechSynthesisResult> SpeakSsmlStreamingAsync(std::string ssml, SynthesizedAudioObserver onAudio) {
        (void)onAudio;
        return SpeakSsmlAsync(std::move(ssml));
    }
    virtual Task<void> StopSpeakingAsync() = 0;
};

}  // namespace companion
