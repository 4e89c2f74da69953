#pragma once
// The outcome of one synthesis: completed, with the audio as the bytes of a RIFF/WAVE PCM file, or
// cancelled, with its cancellation details. A plain record: safe to move between threads.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/speech/SpeechSynthesisCancellationDetails.h"

namespace companion {

enum class SynthesisResultReason { SynthesizingAudioCompleted, Canceled };

struct SpeechSynthesisResult {
    SynthesisResultReason Reason = SynthesisResultReason::Canceled;
    // The whole RIFF/WAVE file when completed; empty when cancelled.
    std::vector<std::uint8_t> AudioData;
    // Meaningful when Reason is Canceled.
    SpeechSynthesisCancellationDetails CancellationDetails;

    static SpeechSynthesisResult Completed(std::vector<std::uint8_t> audio) {
        SpeechSynthesisResult result;
        result.Reason = SynthesisResultReason::SynthesizingAudioCompleted;
        result.AudioData = std::move(audio);
        return result;
    }
    static SpeechSynthesisResult Canceled(SpeechSynthesisCancellationDetails details) {
        SpeechSynthesisResult result;
        result.Reason = SynthesisResultReason::Canceled;
        result.CancellationDetails = std::move(details);
        return result;
    }
};

}  // namespace companion
