/*
 * Queues spoken lines and turns them into audio one after another on a single thread. Callers put
 * a Job on jobs_; Run takes the jobs in order, has Synthesize read the SSML and do the exchange,
 * and completes each job's task. generation_ cancels without touching the queue: a job keeps the
 * number current when it was asked for, and a stop raises the number, so older jobs find
 * themselves outdated. The mutex guards the queue and quit_ and is not held during an exchange.
 */
#include "adapters/openaispeech/OpenAiSpeechSynthesizer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <utility>

#include "adapters/openaispeech/OpenAiSpeechError.h"
#include "adapters/openaispeech/OpenAiSpeechTransfer.h"
#include "adapters/openaispeech/OpenAiSpeechWav.h"
#include "platform/speech/ssml/SsmlError.h"
#include "platform/speech/ssml/SsmlReader.h"

namespace companion {

namespace {

constexpr const char* kSpeechServer = "speech server";

SpeechSynthesisResult Cancelled(CancellationReason reason, CancellationErrorCode code, std::string details) {
    return SpeechSynthesisResult::Canceled(SpeechSynthesisCancellationDetails{reason, code, std::move(details)});
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

std::string SpeechUrl(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/audio/speech";
}

}  // namespace

std::string OpenAiSpeechSynthesizer::InstructionsFor(std::string_view style) {
    // The styles the app's feelings choose (TextToSpeech::FeelingToSpeakingSyle), as a speaker
    // would be told them.
    static const std::pair<const char*, const char*> Styles[] = {
        {"chat", "Speak in a relaxed, casual and conversational tone."},
        {"excited", "Speak with excitement and energy, brightly and a little faster."},
        {"friendly", "Speak in a warm, friendly and pleasant tone."},
        {"sad", "Speak in a sad, subdued tone, slowly and softly."},
        {"hopeful", "Speak in a hopeful, gently optimistic tone."},
        {"whispering", "Speak in a soft whisper."},
        {"cheerful", "Speak in a cheerful, upbeat tone."},
    };
    const std::string key = Lower(style);
    if (key.empty()) return {};
    for (const auto& [name, instructions] : Styles) {
        if (key == name) return instructions;
    }
    // A style outside the table still gets a sentence of its own: "Calm" gives "Speak in a calm
    // tone."
    return "Speak in a " + key + " tone.";
}

bool OpenAiSpeechSynthesizer::TakesInstructions(std::string_view model) {
    // Any name but these two counts as taking instructions, so a compatible server's own model
    // names get them as well.
    const std::string name = Lower(model);
    return name != "tts-1" && name != "tts-1-hd";
}

OpenAiSpeechSynthesizer::OpenAiSpeechSynthesizer(OpenAiSpeechOptions options)
    : options_(std::move(options)), url_(SpeechUrl(options_.Speech.BaseUrl)) {
    // Started last, since Run uses the queue, the mutex and the settings at once.
    thread_ = std::thread([this] { Run(); });
}

OpenAiSpeechSynthesizer::~OpenAiSpeechSynthesizer() {
    // Raising the number first makes an exchange in flight give up, so the join below need not
    // wait out its time limit. Run then still empties the queue, which gives each waiting task a
    // result.
    generation_.fetch_add(1, std::memory_order_acq_rel);
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

Task<SpeechSynthesisResult> OpenAiSpeechSynthesizer::SpeakSsmlAsync(std::string ssml) {
    Job job;
    job.ssml = std::move(ssml);
    // With the number at 4, a stop makes it 5: this job, holding 4, is cancelled, and a line asked
    // for afterwards holds 5 and is spoken.
    job.generation = generation_.load(std::memory_order_acquire);
    auto task = job.result.GetTask();
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
    return task;
}

Task<void> OpenAiSpeechSynthesizer::StopSpeakingAsync() {
    // Raised before the marker is queued, so the jobs ahead of it end early rather than being
    // synthesized in full.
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

void OpenAiSpeechSynthesizer::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
        // Waking with an empty queue means quit_ is set; with jobs left, the loop goes on until
        // they are answered.
        if (jobs_.empty()) break;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Copied while the lock is held, as quit_ may not be read without it. The lock is off
        // while the job runs, so callers can queue or stop meanwhile, and code resumed by a result
        // can call in again.
        const bool quitting = quit_;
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

SpeechSynthesisResult OpenAiSpeechSynthesizer::Synthesize(const std::string& ssml, std::uint64_t generation) {
    const auto stopped = [this, generation] { return generation_.load(std::memory_order_acquire) != generation; };
    if (stopped()) return Cancelled(CancellationReason::CancelledByUser, CancellationErrorCode::NoError, {});

    SsmlSpeech speech;
    try {
        speech = SsmlReader::Read(ssml);
    } catch (const SsmlError& error) {
        return Cancelled(CancellationReason::Error, CancellationErrorCode::BadRequest, error.what());
    }
    if (speech.text.empty()) {
        return Cancelled(CancellationReason::Error, CancellationErrorCode::BadRequest,
                         "The line has no text to speak.");
    }
    const auto voice = options_.Voices.find(speech.voiceName);
    nlohmann::ordered_json body;
    body["model"] = options_.SpeechModel;
    body["voice"] = voice != options_.Voices.end() ? voice->second : options_.DefaultVoice;
    body["input"] = speech.text;
    body["response_format"] = "wav";
    if (const auto instructions = InstructionsFor(speech.style);
        !instructions.empty() && TakesInstructions(options_.SpeechModel)) {
        body["instructions"] = instructions;
    }

    OpenAiSpeechTransfer::Request request;
    request.url = url_;
    request.apiKey = options_.Speech.ApiKey;
    request.userAgent = options_.UserAgent;
    request.accept = "audio/wav";
    // A text that is not valid UTF-8 is sent with replacement characters rather than refused.
    request.jsonBody = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    request.connectTimeout = options_.ConnectTimeout;
    request.timeout = options_.RequestTimeout;
    // For 100 bytes of text the default limit is 1048576 + 100 * 24576 = 3506176 bytes.
    request.answerLimit = options_.SpeechAnswerAllowance + speech.text.size() * options_.SpeechAnswerPerTextByte;
    const auto result = OpenAiSpeechTransfer::Perform(request, stopped);

    // Asked before the error, since an exchange broken off by a stop would otherwise be reported
    // as a failure; audio that arrived just as the stop came is dropped too.
    if (stopped()) return Cancelled(CancellationReason::CancelledByUser, CancellationErrorCode::NoError, {});
    if (const auto error = OpenAiSpeechError::Of(result, kSpeechServer, request.answerLimit)) {
        return Cancelled(CancellationReason::Error, error->code, error->details);
    }
    auto audio = OpenAiSpeechWav::WithTrueSizes(result.body);
    if (!audio) {
        return Cancelled(CancellationReason::Error, CancellationErrorCode::ServiceError,
                         "The speech server's answer is not a RIFF/WAVE file (it was asked for response_format wav).");
    }
    return SpeechSynthesisResult::Completed(std::move(*audio));
}

}  // namespace companion
