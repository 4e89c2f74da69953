#pragma once
// Speech synthesis through the speech service's text-to-speech REST interface: each SSML document
// the app builds is POSTed unchanged to the region's synthesis address with the subscription key,
// Content-Type application/ssml+xml and X-Microsoft-OutputFormat riff-24khz-16bit-mono-pcm; the
// answer's body is the RIFF/WAVE file of the result. A failed exchange completes Canceled with
// reason Error and the code and details of CloudSpeechError (401, 403, 429 with its Retry-After,
// 5xx, a time-out, a dropped connection); an answer that is not a RIFF/WAVE file, with code
// ServiceError. The answer is outside input and is bounded by its text: one larger than
// LongestAnswerBytes(ssml) is refused as it arrives (never held whole), Canceled with ServiceError.
//
// StopSpeakingAsync cancels the synthesis in flight (its exchange is aborted) and those queued
// behind it; each completes Canceled with reason CancelledByUser.
//
// Thread rules: as SpeechSynthesizer. Exchanges run one at a time on the synthesizer's own thread,
// where the results complete. The key is held in memory only and never logged.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "adapters/cloudspeech/CloudSpeechOptions.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/speech/SpeechConfig.h"
#include "platform/speech/SpeechSynthesizer.h"

namespace companion {

class CloudSpeechSynthesizer final : public SpeechSynthesizer {
public:
    // Throws std::invalid_argument for a region that is not a region name.
    CloudSpeechSynthesizer(const SpeechConfig& config, CloudSpeechOptions options);
    ~CloudSpeechSynthesizer() override;

    Task<SpeechSynthesisResult> SpeakSsmlAsync(std::string ssml) override;
    Task<void> StopSpeakingAsync() override;

    // The largest answer taken for a document: the longest the text outside its markup can be
    // spoken, at half a second a character and 5 s more, as 24 kHz 16-bit mono PCM (48,000 bytes
    // a second), with 4 KiB for the RIFF header. An answer of 1,000 characters may bring 24.2 MB
    // (505 s), where its real reading is about 70 s (3.4 MB).
    static std::size_t LongestAnswerBytes(std::string_view ssml);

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

    const std::string url_;
    const std::string key_;
    const CloudSpeechOptions options_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;  // guarded by mutex_
    bool quit_ = false;     // guarded by mutex_
    std::atomic<std::uint64_t> generation_{0};
    std::thread thread_;
};

}  // namespace companion
