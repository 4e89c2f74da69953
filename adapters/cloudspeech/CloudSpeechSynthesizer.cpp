/*
 * Turns SSML into RIFF/WAVE audio by HTTP POST, one exchange at a time on a worker thread that the
 * constructor starts and the destructor joins. Callers only append jobs to a queue under the mutex
 * and get a task back; the worker takes jobs in order and completes their tasks. Cancellation goes
 * through an atomic generation counter instead of the queue: each synthesis carries the value read
 * when it was asked for, and a stop or the destructor raises the counter, which makes earlier jobs
 * stale even in mid-transfer.
 */
#include "adapters/cloudspeech/CloudSpeechSynthesizer.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "adapters/cloudspeech/CloudSpeechEndpoints.h"
#include "adapters/cloudspeech/CloudSpeechError.h"
#include "adapters/cloudspeech/CloudSpeechTransfer.h"

namespace companion {

namespace {

SpeechSynthesisResult Cancelled(CancellationReason reason, CancellationErrorCode code, std::string details) {
    return SpeechSynthesisResult::Canceled(SpeechSynthesisCancellationDetails{reason, code, std::move(details)});
}

// Checks the tags at bytes 0 to 3 and 8 to 11; the size field between them is not looked at. The
// length test comes first because the comparisons read up to byte 11.
bool IsRiffWave(const std::vector<std::uint8_t>& body) {
    return body.size() >= 12 && std::equal(body.begin(), body.begin() + 4, "RIFF") &&
           std::equal(body.begin() + 8, body.begin() + 12, "WAVE");
}

// The bound of LongestAnswerBytes. riff-24khz-16bit-mono-pcm is 48,000 bytes a second. Neural voices
// speak 10 to 20 characters a second; the slowest text is a number read out in words ("7,777,777"
// is about 4 s for 9 characters), so half a second per character bounds any text, and a fixed 5 s
// covers a short line's leading and trailing silence. The RIFF header is 44 bytes; a service may
// add a few chunks of its own.
constexpr std::size_t BytesPerSecond = 24000 * 2;
constexpr std::size_t BytesPerCharacter = BytesPerSecond / 2;
constexpr std::size_t FixedBytes = 5 * BytesPerSecond;
constexpr std::size_t HeaderBytes = 4096;

}  // namespace

// For "<speak>Hi</speak>" only H and i count, so the bound is 4,096 + 240,000 + 2 * 24,000 =
// 292,096 bytes.
std::size_t CloudSpeechSynthesizer::LongestAnswerBytes(std::string_view ssml) {
    // Characters of the text, outside the markup; an entity counts as its spelling, which only
    // ever makes the bound larger.
    std::size_t characters = 0;
    bool inTag = false;
    for (const char c : ssml) {
        if (c == '<') {
            inTag = true;
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++characters;
        }
    }
    return HeaderBytes + FixedBytes + characters * BytesPerCharacter;
}

// The address is built from options before options_ takes them by move; this rests on url_ being
// declared ahead of options_.
CloudSpeechSynthesizer::CloudSpeechSynthesizer(const SpeechConfig& config, CloudSpeechOptions options)
    : url_(CloudSpeechEndpoints::Synthesis(config.Region, options)),
      key_(config.SubscriptionKey),
      options_(std::move(options)) {
    // Started last, when every member that Run uses has been initialised.
    thread_ = std::thread([this] { Run(); });
}

CloudSpeechSynthesizer::~CloudSpeechSynthesizer() {
    // Makes the exchange in flight stale, so that join does not have to wait for its full answer.
    generation_.fetch_add(1, std::memory_order_acq_rel);
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

Task<SpeechSynthesisResult> CloudSpeechSynthesizer::SpeakSsmlAsync(std::string ssml) {
    Job job;
    job.ssml = std::move(ssml);
    job.generation = generation_.load(std::memory_order_acquire);
    // Taken before the job is moved into the queue, after which this local no longer holds the
    // result.
    auto task = job.result.GetTask();
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
    return task;
}

Task<void> CloudSpeechSynthesizer::StopSpeakingAsync() {
    // With the counter at 0, jobs queued so far carry 0 and turn stale when it becomes 1; a
    // synthesis asked for afterwards carries 1 and runs normally, behind the marker.
    generation_.fetch_add(1, std::memory_order_acq_rel);
    // Queued behind every synthesis asked for so far, so it completes once they all have ended.
    Job marker;
    marker.isStop = true;
    auto task = marker.stopped.GetTask();
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(marker));
    }
    changed_.notify_all();
    return task;
}

void CloudSpeechSynthesizer::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
        // Quitting ends the loop only once the queue is empty, so every task handed out is
        // completed: stop markers normally, syntheses as cancelled.
        if (jobs_.empty()) break;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        const bool quitting = quit_;
        // Released during the exchange and the completion, so that callers can queue work or stop
        // meanwhile.
        lock.unlock();
        if (job.isStop) {
            job.stopped.TrySetResult();
        } else if (quitting) {
            job.result.TrySetResult(Cancelled(CancellationReason::CancelledByUser, CancellationErrorCode::NoError, {}));
        } else {
            job.result.TrySetResult(Synthesize(job.ssml, job.generation));
        }
        lock.lock();
    }
}

SpeechSynthesisResult CloudSpeechSynthesizer::Synthesize(const std::string& ssml, std::uint64_t generation) {
    const auto stopped = [this, generation] { return generation_.load(std::memory_order_acquire) != generation; };
    if (stopped()) return Cancelled(CancellationReason::CancelledByUser, CancellationErrorCode::NoError, {});

    CloudSpeechTransfer::Request request;
    request.url = url_;
    request.headers = {{"Ocp-Apim-Subscription-Key", key_},
                       {"Content-Type", "application/ssml+xml"},
                       {"X-Microsoft-OutputFormat", "riff-24khz-16bit-mono-pcm"},
                       {"User-Agent", options_.UserAgent}};
    request.body = ssml;
    request.connectTimeout = options_.ConnectTimeout;
    request.answerTimeout = options_.RequestTimeout;
    request.maxAnswerBytes = LongestAnswerBytes(ssml);
    auto result = CloudSpeechTransfer::Perform(request, stopped);

    // Asked again before the result is looked at: an exchange aborted by a stop would otherwise be
    // reported as an error, and an answer that arrived just before the stop is dropped.
    if (stopped()) return Cancelled(CancellationReason::CancelledByUser, CancellationErrorCode::NoError, {});
    // Handled ahead of the general mapping so that the details can give the bound; whole seconds
    // are shown, 6 for 292,096 bytes.
    if (result.failure == CloudSpeechTransfer::Failure::TooLarge) {
        return Cancelled(CancellationReason::Error, CancellationErrorCode::ServiceError,
                         "The speech service's answer was refused: it is larger than the " +
                             std::to_string(request.maxAnswerBytes) + " bytes (" +
                             std::to_string(request.maxAnswerBytes / BytesPerSecond) +
                             " s of audio) that the longest reading of this text can take.");
    }
    if (const auto error = CloudSpeechError::Of(result)) {
        return Cancelled(CancellationReason::Error, error->code, error->details);
    }
    if (!IsRiffWave(result.body)) {
        return Cancelled(CancellationReason::Error, CancellationErrorCode::ServiceError,
                         "The speech service's answer is not a RIFF/WAVE file.");
    }
    return SpeechSynthesisResult::Completed(std::move(result.body));
}

}  // namespace companion
