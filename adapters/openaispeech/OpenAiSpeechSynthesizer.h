#pragma once
// Speech synthesis through an OpenAI-compatible speech route (Kokoro or Piper servers, the OpenAI
// audio API): each SSML document the app builds is read (platform/speech/ssml) for its voice, its
// speaking style and its text, and POSTed to {base}/audio/speech as JSON: `model`, `voice` (the
// server voice the options give for the document's voice, else the default voice), `input` the
// text, `response_format` wav and, for the models that take it, `instructions` saying how the
// feeling's speaking style sounds. The answer is the RIFF/WAVE file of the line, with its chunk
// sizes made true when the server streamed it (OpenAiSpeechWav).
//
// A failed exchange completes Canceled with reason Error and the code and details of
// OpenAiSpeechError (401, 403, 429 with its Retry-After, 5xx, a time-out, a dropped connection, an
// answer larger than the line's audio can be); an answer that is not a RIFF/WAVE file with code
// ServiceError; a document that cannot be read or holds no text with code BadRequest.
//
// StopSpeakingAsync cancels the synthesis in flight (its exchange is aborted) and those queued
// behind it; each completes Canceled with reason CancelledByUser.
//
// Thread rules: as SpeechSynthesizer. Exchanges run one at a time on the synthesizer's own thread,
// where the results complete. The key is held in memory only and never logged.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "adapters/openaispeech/OpenAiSpeechOptions.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/speech/SpeechSynthesizer.h"

namespace companion {

class OpenAiSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit OpenAiSpeechSynthesizer(OpenAiSpeechOptions options);
    ~OpenAiSpeechSynthesizer() override;

    Task<SpeechSynthesisResult> SpeakSsmlAsync(std::string ssml) override;
    Task<void> StopSpeakingAsync() override;

    // How a speaking style sounds, for the `instructions` of the request; empty for no style.
    static std::string InstructionsFor(std::string_view style);
    // Whether the model takes `instructions`: OpenAI's first speech models refuse them.
    static bool TakesInstructions(std::string_view model);

private:
    struct Job {
        std::string ssml;
        std::uint64_t generation = 0;
        TaskCompletionSource<SpeechSynthesisResult> result;
        TaskCompletionSource<void> stopped;  // set for a stop marker
        bool isStop = false;
    };

    void Run();
    SpeechSynthesisResult Synthesize(const std::string& ssml, std::uint64_t generation);

    const OpenAiSpeechOptions options_;
    const std::string url_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;  // guarded by mutex_
    bool quit_ = false;     // guarded by mutex_
    std::atomic<std::uint64_t> generation_{0};
    std::thread thread_;
};

}  // namespace companion
