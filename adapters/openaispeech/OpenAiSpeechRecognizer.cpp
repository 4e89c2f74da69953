/*
 * Turns a push stream into transcribed utterances on one session thread. RunSession enters a loop
 * that reads mono frames through NextFrame, keeps the latest few in preroll_ and feeds each to the
 * detector. When speech starts, RecognizeUtterance takes over the same stream and detector,
 * gathers audio until the speech ends, then sends it and raises the results before the loop goes
 * on. sessionSamples_ counts the samples taken so far and the event times derive from it, so both
 * places that read frames must advance it.
 */
#include "adapters/openaispeech/OpenAiSpeechRecognizer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "adapters/openaispeech/OpenAiSpeechError.h"
#include "adapters/openaispeech/OpenAiSpeechTransfer.h"
#include "adapters/openaispeech/OpenAiSpeechWav.h"
#include "platform/speech/recognition/VoiceActivityDetector.h"

namespace companion {

namespace {

constexpr std::int32_t Rate = OpenAiSpeechWav::UploadRate;
// Bytes of one mono frame, two per sample: 20 ms at 16 kHz is 320 samples, or 640 bytes.
constexpr std::size_t FrameBytes = VoiceActivityDetector::FrameSamples * 2;
// Audio kept from before the detected start of speech, so its first sound is not cut.
constexpr std::size_t PrerollFrames = 15;
constexpr const char* kTranscriptionServer = "transcription server";

std::chrono::nanoseconds SamplesToTime(std::int64_t samples) {
    return std::chrono::nanoseconds(samples * 1'000'000'000 / Rate);
}

std::string Trimmed(const std::string& text) {
    // For text of white space only, first is the end and last the beginning, so the comparison
    // below gives an empty string instead of an inverted range.
    const auto first = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    const auto last =
        std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); }).base();
    return first < last ? std::string(first, last) : std::string();
}

struct Answer {
    ResultReason reason = ResultReason::NoMatch;
    std::string text;
};

// The transcription's text; nothing when the answer is not a JSON object with one.
std::optional<Answer> ReadAnswer(const std::string& body) {
    // With exceptions off, a body that does not parse gives a discarded value, which is no object,
    // so it takes the same way out as a JSON array or number.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto text = json.find("text");
    if (text == json.end() || !text->is_string()) return std::nullopt;
    Answer answer;
    answer.text = Trimmed(text->get<std::string>());
    // whisper writes what it heard instead of words as one bracketed mark: "[BLANK_AUDIO]", "[Music]".
    const bool mark = answer.text.size() >= 2 && answer.text.front() == '[' && answer.text.back() == ']' &&
                      answer.text.find(']') == answer.text.size() - 1;
    // The mark's own text is dropped. "[Music] hello [Applause]" stays speech, because its first
    // closing bracket is not its last character.
    if (answer.text.empty() || mark) return Answer{};
    answer.reason = ResultReason::RecognizedSpeech;
    return answer;
}

}  // namespace

std::string OpenAiSpeechRecognizer::TranscriptionLanguage(std::string_view recognitionLanguage) {
    std::string code(recognitionLanguage.substr(0, recognitionLanguage.find_first_of("-_")));
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
    return code;
}

// What the recognizer does on its session thread: it finds the utterances of the stream and has
// the server transcribe each.
class OpenAiSpeechRecognizer::Core final : public RecognitionSessionThread::Body {
public:
    Core(const SpeechConfig& config, OpenAiSpeechOptions options, std::shared_ptr<PushAudioInputStream> stream)
        : language_(TranscriptionLanguage(config.SpeechRecognitionLanguage)),
          options_(std::move(options)),
          stream_(std::move(stream)) {
        std::string base = options_.Transcription.BaseUrl;
        while (!base.empty() && base.back() == '/') base.pop_back();
        url_ = base + "/audio/transcriptions";
    }

private:
    std::string NextSessionId() override {
        // Shared by the recognizers of the process, so no two sessions get the same id. fetch_add
        // returns the value before the addition, hence the 1 that makes the first id
        // "openaispeech-1".
        static std::atomic<std::uint64_t> last{0};
        return "openaispeech-" + std::to_string(last.fetch_add(1, std::memory_order_relaxed) + 1);
    }

    void RunSession(const std::stop_token& stop) override {
        sessionSamples_ = 0;
        try {
            RunUtterances(stop);
        } catch (const std::exception& error) {
            RaiseError(CancellationErrorCode::RuntimeError, error.what());
        }
    }

    enum class FrameSource { Frame, Stopped, EndOfStream };
    // SpeechEnded lets the session go on, also for an utterance cut at its longest length; the
    // other three end it, and after Failed an error worth telling has already been raised.
    enum class UtteranceEnd { SpeechEnded, Stopped, EndOfStream, Failed };

    void RunUtterances(const std::stop_token& stop) {
        const AudioStreamFormat format = stream_->Format();
        if (format.SamplesPerSecond != Rate || format.BitsPerSample != 16 || format.Channels < 1) {
            RaiseError(CancellationErrorCode::BadRequest,
                       "The transcription route takes 16000 Hz 16-bit PCM; the stream declares " +
                           std::to_string(format.SamplesPerSecond) + " Hz, " + std::to_string(format.BitsPerSample) +
                           "-bit, " + std::to_string(format.Channels) + " channel(s).");
            return;
        }
        channels_ = format.Channels;
        // A session that ended midway may have left frames, bytes of a partial frame and a
        // half-finished detection, which must not run into this one.
        vad_.Reset();
        preroll_.clear();
        pending_.clear();
        while (true) {
            std::vector<std::int16_t> frame;
            const FrameSource source = NextFrame(stop, frame);
            if (source != FrameSource::Frame) {
                if (source == FrameSource::EndOfStream) RaiseEndOfStream();
                return;
            }
            // Counted before the detector sees the frame, so the count marks the end of the newest
            // frame in preroll_; RecognizeUtterance relies on that to work out the start.
            sessionSamples_ += VoiceActivityDetector::FrameSamples;
            preroll_.push_back(std::move(frame));
            if (preroll_.size() > PrerollFrames) preroll_.pop_front();
            if (vad_.Process(preroll_.back()) != VoiceActivityDetector::Change::SpeechStarted) continue;

            switch (RecognizeUtterance(stop)) {
                case UtteranceEnd::SpeechEnded:
                    continue;
                case UtteranceEnd::EndOfStream:
                    RaiseEndOfStream();
                    return;
                case UtteranceEnd::Stopped:
                case UtteranceEnd::Failed:
                    return;
            }
        }
    }

    // One frame of mono samples; what was written before a stop is still read.
    FrameSource NextFrame(const std::stop_token& stop, std::vector<std::int16_t>& frame) {
        const std::size_t frameBytes = FrameBytes * static_cast<std::size_t>(channels_);
        std::array<std::uint8_t, 4096> bytes{};
        while (pending_.size() < frameBytes) {
            std::size_t count = 0;
            if (stop.stop_requested()) {
                count = stream_->ReadAvailable(std::span<std::uint8_t>(bytes.data(), bytes.size()));
                if (count == 0) return FrameSource::Stopped;
            } else {
                count = stream_->Read(std::span<std::uint8_t>(bytes.data(), bytes.size()), stop);
                if (count == 0) {
                    // The stop may have cut this read short, so the loop turns to ReadAvailable
                    // for what is still there. Without a stop, zero bytes mean the stream has
                    // ended. Either way, a last piece shorter than a frame is not returned.
                    if (stop.stop_requested()) continue;
                    return FrameSource::EndOfStream;
                }
            }
            pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
        }
        frame.resize(VoiceActivityDetector::FrameSamples);
        for (std::size_t i = 0; i < frame.size(); ++i) {
            // The channels are averaged from a 32-bit sum: 30000 and 30000 add up to 60000, beyond
            // 16 bits, before the division brings back 30000.
            std::int32_t sum = 0;
            for (std::int32_t channel = 0; channel < channels_; ++channel) {
                const std::size_t at =
                    (i * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(channel)) * 2;
                sum += static_cast<std::int16_t>(static_cast<std::uint16_t>(pending_[at] | (pending_[at + 1] << 8)));
            }
            frame[i] = static_cast<std::int16_t>(sum / channels_);
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(frameBytes));
        return FrameSource::Frame;
    }

    UtteranceEnd RecognizeUtterance(const std::stop_token& stop) {
        // The pre-roll includes the frame that triggered the detection. Found at frame 100 with 15
        // frames kept, the start is 32000 - 15 * 320 = 27200 samples, or 1.7 s.
        const std::int64_t start =
            sessionSamples_ - static_cast<std::int64_t>(preroll_.size()) * VoiceActivityDetector::FrameSamples;
        Raise([this, start](SpeechRecognizer& owner) {
            owner.SpeechStartDetected.Raise(RecognitionEventArgs{SessionId(), SamplesToTime(start)});
        });

        std::vector<std::int16_t> utterance;
        for (const auto& frame : preroll_) utterance.insert(utterance.end(), frame.begin(), frame.end());
        // These frames now belong to this utterance; left in place, they would be sent again at
        // the front of the next.
        preroll_.clear();
        // The default 60 seconds make 960000 samples, or 3000 frames, pre-roll included. Reaching
        // this leaves end at SpeechEnded, so the session goes on.
        const auto longest = static_cast<std::size_t>(options_.LongestUtterance.count()) * Rate;
        UtteranceEnd end = UtteranceEnd::SpeechEnded;
        while (utterance.size() < longest) {
            std::vector<std::int16_t> frame;
            const FrameSource next = NextFrame(stop, frame);
            if (next != FrameSource::Frame) {
                end = next == FrameSource::Stopped ? UtteranceEnd::Stopped : UtteranceEnd::EndOfStream;
                break;
            }
            sessionSamples_ += VoiceActivityDetector::FrameSamples;
            utterance.insert(utterance.end(), frame.begin(), frame.end());
            if (vad_.Process(frame) == VoiceActivityDetector::Change::SpeechEnded) break;
        }
        // An utterance cut at the longest length leaves the detector in the middle of speech; the
        // reset lets the rest be found as a new start.
        vad_.Reset();

        // The exchange runs on this thread, so the stream is not read again until the answer is in
        // or the exchange has failed.
        OpenAiSpeechTransfer::Request request;
        request.url = url_;
        request.apiKey = options_.Transcription.ApiKey;
        request.userAgent = options_.UserAgent;
        request.form = {{"file", OpenAiSpeechWav::Upload(utterance), "utterance.wav", "audio/wav"},
                        {"model", options_.TranscriptionModel, {}, {}},
                        {"response_format", "json", {}, {}}};
        if (!language_.empty()) request.form.push_back({"language", language_, {}, {}});
        request.connectTimeout = options_.ConnectTimeout;
        request.timeout = options_.RequestTimeout;
        request.answerLimit = options_.LongestTranscriptionAnswer;
        // A stop lets the utterance be transcribed (it is the user's question); only a quit drops it.
        const auto result = OpenAiSpeechTransfer::Perform(request, [this] { return Quitting(); });

        if (const auto error = OpenAiSpeechError::Of(result, kTranscriptionServer, request.answerLimit)) {
            // A cancelled exchange means the recognizer is quitting, so no event is raised for it.
            if (result.failure != OpenAiSpeechTransfer::Failure::Cancelled) RaiseError(error->code, error->details);
            return UtteranceEnd::Failed;
        }
        const auto answer = ReadAnswer(result.body);
        if (!answer) {
            RaiseError(CancellationErrorCode::ServiceError,
                       "The transcription server's answer is not a JSON object with a text.");
            return UtteranceEnd::Failed;
        }
        // The start plus this duration equals sessionSamples_, the offset that SpeechEndDetected
        // gives below.
        const SpeechRecognitionResult recognized{answer->reason, answer->text, SamplesToTime(start),
                                                 SamplesToTime(static_cast<std::int64_t>(utterance.size()))};
        Raise([this, &recognized](SpeechRecognizer& owner) {
            owner.Recognized.Raise(SpeechRecognitionEventArgs{SessionId(), recognized});
        });
        Raise([this](SpeechRecognizer& owner) {
            owner.SpeechEndDetected.Raise(RecognitionEventArgs{SessionId(), SamplesToTime(sessionSamples_)});
        });
        // Returned only after the events, so the EndOfStream cancellation follows the last
        // utterance's result.
        return end;
    }

    void RaiseEndOfStream() {
        Raise([this](SpeechRecognizer& owner) {
            owner.Canceled.Raise(SpeechRecognitionCanceledEventArgs{
                SessionId(), CancellationReason::EndOfStream, CancellationErrorCode::NoError, {}});
        });
    }

    void RaiseError(CancellationErrorCode code, const std::string& details) {
        Raise([this, code, &details](SpeechRecognizer& owner) {
            owner.Canceled.Raise(
                SpeechRecognitionCanceledEventArgs{SessionId(), CancellationReason::Error, code, details});
        });
    }

    const std::string language_;
    const OpenAiSpeechOptions options_;
    const std::shared_ptr<PushAudioInputStream> stream_;
    std::string url_;

    // The thread's own.
    std::int64_t sessionSamples_ = 0;
    std::int32_t channels_ = 1;
    VoiceActivityDetector vad_;
    std::deque<std::vector<std::int16_t>> preroll_;
    std::vector<std::uint8_t> pending_;
};

// The Core keeps no pointer to the recognizer and reaches it only through the owner that Raise
// passes in.
OpenAiSpeechRecognizer::OpenAiSpeechRecognizer(const SpeechConfig& config, OpenAiSpeechOptions options,
                                               std::shared_ptr<PushAudioInputStream> stream)
    : sessions_(*this, std::make_shared<Core>(config, std::move(options), std::move(stream))) {}

OpenAiSpeechRecognizer::~OpenAiSpeechRecognizer() = default;

Task<void> OpenAiSpeechRecognizer::StartContinuousRecognitionAsync() { return sessions_.Start(); }

Task<void> OpenAiSpeechRecognizer::StopContinuousRecognitionAsync() { return sessions_.Stop(); }

}  // namespace companion
