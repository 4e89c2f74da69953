#pragma once
// FakeSpeechSynthesizerFactory: a SpeechSynthesizerFactory for tests, with the synthesizers it makes
// scripted by the test. It records every configuration it was asked for and every SSML document
// spoken by any of its synthesizers; results come from the test:
// - Held (the default): each synthesis waits until the test completes it (CompleteNext), on the
//   calling thread, which may be any thread; a streamed one is handed blocks by StreamNext first;
// - an automatic result (SetAutomaticResult): every synthesis completes with it at once.
// StopSpeakingAsync cancels every held synthesis as a client library does (Canceled, reason
// CancelledByUser), unless the test asked for stops to be ignored (to play a result that arrives
// after a stop). FailCreation makes the next Create calls throw.
// Destroying a synthesizer is counted; its held syntheses stay with the factory.
//
// Thread rules: every method may be called from any thread. Results are never completed while the
// fake's lock is held, so a continuation may call back in.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/TaskCompletionSource.h"
#include "platform/speech/SpeechSynthesizerFactory.h"

namespace companion {

class FakeSpeechSynthesizerFactory final : public SpeechSynthesizerFactory {
public:
    FakeSpeechSynthesizerFactory();

    std::unique_ptr<SpeechSynthesizer> Create(const SpeechConfig& config) override;

    // The next `count` Create calls throw std::runtime_error with the message.
    void FailCreation(std::string message, int count = 1);
    void SetAutomaticResult(std::optional<SpeechSynthesisResult> result);
    void IgnoreStops(bool ignore);

    std::vector<SpeechConfig> Configs() const;
    std::size_t CreatedCount() const;
    std::size_t DestroyedCount() const;
    std::vector<std::string> SpokenSsml() const;
    std::size_t StopCount() const;
    std::size_t HeldCount() const;
    // Blocks until at least `count` documents were spoken, or the bound passes.
    bool WaitForSpoken(std::size_t count, std::chrono::milliseconds bound) const;

    // Completes the oldest held synthesis on the calling thread; false when none is held.
    bool CompleteNext(SpeechSynthesisResult result);
    // Hands a block of 16-bit mono audio to the oldest held synthesis as a streaming engine does,
    // on the calling thread; false when none is held or it was asked for without streaming.
    bool StreamNext(const std::vector<std::int16_t>& samples, int sampleRate);

    // A completed result carrying a 16-bit mono RIFF/WAVE file of the given length, a quiet tone.
    static SpeechSynthesisResult CompletedWithSeconds(double seconds, int sampleRate = 8000);
    static SpeechSynthesisResult CompletedWithBytes(std::vector<std::uint8_t> bytes);
    static SpeechSynthesisResult CanceledWith(CancellationReason reason,
                                              CancellationErrorCode code = CancellationErrorCode::NoError,
                                              std::string details = {});

private:
    class Synthesizer;
    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        std::vector<SpeechConfig> configs;
        std::vector<std::string> spoken;
        struct Held {
            TaskCompletionSource<SpeechSynthesisResult> completion;
            SynthesizedAudioObserver onAudio;
        };
        std::deque<Held> held;
        std::optional<SpeechSynthesisResult> automatic;
        std::string failure;
        int failuresLeft = 0;
        bool ignoreStops = false;
        std::size_t stops = 0;
        std::size_t destroyed = 0;
    };

    std::shared_ptr<State> state_;
};

}  // namespace companion
