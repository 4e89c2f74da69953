#include "adapters/cloudspeech/CloudSpeechRecognizer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/cloudspeech/CloudSpeechEndpoints.h"
#include "adapters/cloudspeech/CloudSpeechError.h"
#include "adapters/cloudspeech/CloudSpeechRecognitionAnswer.h"
#include "adapters/cloudspeech/CloudSpeechTransfer.h"
#include "platform/speech/recognition/VoiceActivityDetector.h"

namespace companion {

namespace {

constexpr std::int32_t Rate = 16000;
constexpr std::size_t FrameBytes = VoiceActivityDetector::FrameSamples * 2;
// Audio kept from before the detected start of speech, so its first sound is not cut.
constexpr std::size_t PrerollFrames = 15;
// Of a pause, this much is sent at once (the fading end of a word); the rest waits for more speech.
constexpr int TailFrames = 5;
// The short-audio interface takes at most 60 s per request; an utterance is cut there.
constexpr std::int64_t MaxUtteranceSamples = 60 * Rate;
// The recognition answer is a small JSON document; anything larger is refused as it arrives.
constexpr std::size_t MaxAnswerBytes = 64 * 1024;

// Multiplying before dividing keeps fractions of a second: 320 samples give 20,000,000 ns, where
// dividing first would give 0.
std::chrono::nanoseconds SamplesToTime(std::int64_t samples) {
    return std::chrono::nanoseconds(samples * 1'000'000'000 / Rate);
}

std::string ProfanityName(ProfanityOption option) {
    switch (option) {
        case ProfanityOption::Removed:
            return "removed";
        case ProfanityOption::Raw:
            return "raw";
        case ProfanityOption::Masked:
            break;
    }
    // Masked and values outside the enumeration both end here.
    return "masked";
}

// Percent-encodes text for the query string. "en-US" passes unchanged, while a space becomes %20.
// The loop variable is unsigned so that bytes above 127 give an index of 0 to 15 into Hex, not a
// negative one.
std::string Escape(const std::string& text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

// Writes the lowest byte first whatever the machine's byte order: 16000 (0x3E80) in four bytes is
// 80 3E 00 00.
void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A RIFF/WAVE header for 16 kHz 16-bit mono PCM; an unknown length is written as the largest one,
// as streaming writers do.
std::string WavHeader(std::optional<std::uint32_t> dataBytes) {
    // The RIFF size counts what follows its own field: the samples plus 36 bytes of "WAVE", format
    // chunk and data chunk header. Taking 36 off the maximum keeps the sum below from wrapping. A
    // known length of 32000 gives a RIFF size of 32036.
    const std::uint32_t data = dataBytes.value_or(0xFFFFFFFFu - 36u);
    std::string header = "RIFF";
    PutLe(header, data + 36u, 4);
    header += "WAVEfmt ";
    PutLe(header, 16, 4);
    PutLe(header, 1, 2);  // PCM
    PutLe(header, 1, 2);  // mono
    PutLe(header, Rate, 4);
    // Bytes per second, then bytes per sample frame, then bits per sample; the three must agree
    // with each other and with Rate.
    PutLe(header, Rate * 2, 4);
    PutLe(header, 2, 2);
    PutLe(header, 16, 2);
    header += "data";
    PutLe(header, data, 4);
    return header;
}

}  // namespace

// What the recognizer does on its session thread: it finds the utterances of the stream and has
// the service recognise each.
class CloudSpeechRecognizer::Core final : public RecognitionSessionThread::Body {
public:
    // The address is built once, and an invalid region throws here, before any session runs. url_
    // is declared before options_, so it reads the options before they are moved away; keep that
    // order of the members.
    Core(const SpeechConfig& config, CloudSpeechOptions options, std::shared_ptr<PushAudioInputStream> stream)
        : url_(CloudSpeechEndpoints::Recognition(config.Region, options) + "?language=" +
               Escape(config.SpeechRecognitionLanguage.empty() ? "en-US" : config.SpeechRecognitionLanguage) +
               "&format=detailed&profanity=" + ProfanityName(config.Profanity)),
          key_(config.SubscriptionKey),
          options_(std::move(options)),
          stream_(std::move(stream)) {}

private:
    std::string NextSessionId() override {
        // Shared by all recognizers of the process, so their ids differ. Relaxed order is enough
        // because only the uniqueness of the number matters.
        static std::atomic<std::uint64_t> last{0};
        return "cloudspeech-" + std::to_string(last.fetch_add(1, std::memory_order_relaxed) + 1);
    }

    void RunSession(const std::stop_token& stop) override {
        // Event offsets count from the start of the session, so a restarted recognizer begins at
        // zero again.
        sessionSamples_ = 0;
        try {
            RunUtterances(stop);
        } catch (const std::exception& error) {
            RaiseError(CancellationErrorCode::RuntimeError, error.what());
        }
    }

    enum class FrameSource { Frame, NotReady, Stopped, EndOfStream };

    void RunUtterances(const std::stop_token& stop) {
        const AudioStreamFormat format = stream_->Format();
        // There is no resampling: another rate or sample size ends the session before any audio is
        // read. More than one channel is accepted, as NextFrame mixes them down.
        if (format.SamplesPerSecond != Rate || format.BitsPerSample != 16 || format.Channels < 1) {
            RaiseError(CancellationErrorCode::BadRequest,
                       "The speech service recognises 16000 Hz 16-bit PCM; the stream declares " +
                           std::to_string(format.SamplesPerSecond) + " Hz, " + std::to_string(format.BitsPerSample) +
                           "-bit, " + std::to_string(format.Channels) + " channel(s).");
            return;
        }
        channels_ = format.Channels;
        // Leftovers of an earlier session must go: old bytes in pending_ could shift the new
        // samples, and old pre-roll would put earlier sound before the first utterance.
        vad_.Reset();
        preroll_.clear();
        pending_.clear();
        while (true) {
            std::vector<std::int16_t> frame;
            const FrameSource source = NextFrame(stop, frame);
            if (source != FrameSource::Frame) {
                // A stop ends the session without a Canceled event; only the end of the stream
                // raises one.
                if (source == FrameSource::EndOfStream) RaiseEndOfStream();
                return;
            }
            sessionSamples_ += VoiceActivityDetector::FrameSamples;
            // The frame is stored before it is judged, so the frame that triggers the start is
            // itself part of the pre-roll.
            preroll_.push_back(frame);
            if (preroll_.size() > PrerollFrames) preroll_.pop_front();
            if (vad_.Process(frame) != VoiceActivityDetector::Change::SpeechStarted) continue;

            const auto end = RecognizeUtterance(stop);
            // The failure has been raised already, or the recognizer is quitting, so nothing is
            // added here.
            if (end == UtteranceEnd::Failed) return;
            if (end == UtteranceEnd::EndOfStream) {
                RaiseEndOfStream();
                return;
            }
            if (end == UtteranceEnd::Stopped) return;
        }
    }

    // One frame of mono samples; what was written before a stop is still read. Without `wait`,
    // NotReady when a whole frame is not there yet.
    FrameSource NextFrame(const std::stop_token& stop, std::vector<std::int16_t>& frame, bool wait = true) {
        const std::size_t frameBytes = FrameBytes * static_cast<std::size_t>(channels_);
        std::array<std::uint8_t, 4096> bytes{};
        while (pending_.size() < frameBytes) {
            std::size_t count = 0;
            if (stop.stop_requested()) {
                count = stream_->ReadAvailable(std::span<std::uint8_t>(bytes.data(), bytes.size()));
                if (count == 0) return FrameSource::Stopped;
            } else if (!wait) {
                count = stream_->ReadAvailable(std::span<std::uint8_t>(bytes.data(), bytes.size()));
                if (count == 0) return FrameSource::NotReady;
            } else {
                count = stream_->Read(std::span<std::uint8_t>(bytes.data(), bytes.size()), stop);
                if (count == 0) {
                    if (stop.stop_requested()) continue;
                    return FrameSource::EndOfStream;
                }
            }
            pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
        }
        frame.resize(VoiceActivityDetector::FrameSamples);
        for (std::size_t i = 0; i < frame.size(); ++i) {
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

    enum class UtteranceEnd { SpeechEnded, Stopped, EndOfStream, Failed };

    static void Append(std::string& out, const std::vector<std::int16_t>& frame) {
        for (const std::int16_t sample : frame) {
            out += static_cast<char>(static_cast<std::uint16_t>(sample) & 0xFF);
            out += static_cast<char>((static_cast<std::uint16_t>(sample) >> 8) & 0xFF);
        }
    }

    CloudSpeechTransfer::Request UtteranceRequest() const {
        CloudSpeechTransfer::Request request;
        request.url = url_;
        request.headers = {{"Ocp-Apim-Subscription-Key", key_},
                           {"Content-Type", "audio/wav; codecs=audio/pcm; samplerate=16000"},
                           {"Accept", "application/json"},
                           {"User-Agent", options_.UserAgent}};
        request.expectContinue = true;
        request.connectTimeout = options_.ConnectTimeout;
        request.answerTimeout = options_.RequestTimeout;
        request.maxAnswerBytes = MaxAnswerBytes;
        return request;
    }

    // What goes into the body of one utterance, frame by frame, as the frames are read: the
    // pre-roll, the speech, and of each pause at most TailFrames at once; the rest of a pause is
    // held back and sent only when speech resumes, so the silence that ends the utterance is not
    // uploaded (and billed).
    class UtteranceBody {
    public:
        explicit UtteranceBody(std::string header) : outgoing_(std::move(header)) {}

        void Add(const std::vector<std::int16_t>& frame, bool voiced) {
            if (voiced) {
                for (const auto& pause : held_) Send(pause);
                held_.clear();
                silentRun_ = 0;
                Send(frame);
            } else if (silentRun_ < TailFrames) {
                ++silentRun_;
                Send(frame);
            } else {
                held_.push_back(frame);
            }
        }
        // Audio in the body so far, or held for it.
        std::int64_t Samples() const {
            return sentSamples_ + static_cast<std::int64_t>(held_.size()) * VoiceActivityDetector::FrameSamples;
        }
        std::int64_t SentSamples() const { return sentSamples_; }
        bool Drained() const { return taken_ == outgoing_.size(); }
        std::size_t Take(std::span<char> buffer) {
            if (Drained()) {
                outgoing_.clear();
                taken_ = 0;
            }
            const std::size_t count = std::min(buffer.size(), outgoing_.size() - taken_);
            std::copy_n(outgoing_.data() + taken_, count, buffer.data());
            taken_ += count;
            return count;
        }
        std::size_t Ready() const { return outgoing_.size() - taken_; }

    private:
        void Send(const std::vector<std::int16_t>& frame) {
            Append(outgoing_, frame);
            sentSamples_ += static_cast<std::int64_t>(frame.size());
        }

        std::string outgoing_;
        std::size_t taken_ = 0;
        std::vector<std::vector<std::int16_t>> held_;
        int silentRun_ = 0;
        std::int64_t sentSamples_ = 0;
    };

    UtteranceEnd RecognizeUtterance(const std::stop_token& stop) {
        const std::int64_t start =
            sessionSamples_ - static_cast<std::int64_t>(preroll_.size()) * VoiceActivityDetector::FrameSamples;
        Raise([this, start](SpeechRecognizer& owner) {
            owner.SpeechStartDetected.Raise(RecognitionEventArgs{SessionId(), SamplesToTime(start)});
        });

        UtteranceBody body(WavHeader(std::nullopt));
        for (const auto& frame : preroll_) body.Add(frame, true);
        preroll_.clear();
        UtteranceEnd end = UtteranceEnd::SpeechEnded;
        bool bodyDone = false;

        // Reads the next frame into the body; false once the body is complete or, without `wait`,
        // when no frame is there yet.
        const auto pull = [&](bool wait) {
            std::vector<std::int16_t> frame;
            const FrameSource next = NextFrame(stop, frame, wait);
            if (next == FrameSource::NotReady) return false;
            if (next != FrameSource::Frame) {
                end = next == FrameSource::Stopped ? UtteranceEnd::Stopped : UtteranceEnd::EndOfStream;
                bodyDone = true;
                return false;
            }
            sessionSamples_ += VoiceActivityDetector::FrameSamples;
            if (vad_.Process(frame) == VoiceActivityDetector::Change::SpeechEnded) {
                bodyDone = true;
                return false;
            }
            body.Add(frame, vad_.LastFrameVoiced());
            if (body.Samples() >= MaxUtteranceSamples) bodyDone = true;
            return !bodyDone;
        };
        // Curl asks for the body as it sends it: what has been read so far goes out at once, and
        // the call waits only while there is nothing to send, so a backlog (while connecting) leaves
        // in large chunks and the last frames leave as soon as they are read. Giving curl nothing
        // ends the body, so a frame held back is no answer: the call waits on for one that is sent.
        auto source = [&](std::span<char> buffer) -> std::size_t {
            while (body.Ready() == 0 && !bodyDone) pull(true);
            while (!bodyDone && body.Ready() < buffer.size() && pull(false)) {}
            return body.Take(buffer);
        };

        auto request = UtteranceRequest();
        request.source = source;
        const auto quitting = [this] { return Quitting(); };
        const auto result = CloudSpeechTransfer::Perform(request, quitting);
        vad_.Reset();
        // The phrase is the audio sent: the silence held back after it was none of it.
        const std::int64_t duration = body.SentSamples();

        if (const auto error = CloudSpeechError::Of(result)) {
            if (result.failure != CloudSpeechTransfer::Failure::Cancelled) {
                DropBufferedAudio();
                RaiseError(error->code, error->details);
            }
            return UtteranceEnd::Failed;
        }
        std::string problem;
        const auto answer = CloudSpeechRecognitionAnswer::Read(
            std::string_view(reinterpret_cast<const char*>(result.body.data()), result.body.size()), problem);
        if (!answer) {
            DropBufferedAudio();
            RaiseError(CancellationErrorCode::ServiceError, problem);
            return UtteranceEnd::Failed;
        }
        const SpeechRecognitionResult recognized{answer->reason, answer->text, SamplesToTime(start),
                                                 SamplesToTime(duration)};
        Raise([this, &recognized](SpeechRecognizer& owner) {
            owner.Recognized.Raise(SpeechRecognitionEventArgs{SessionId(), recognized});
        });
        Raise([this](SpeechRecognizer& owner) {
            owner.SpeechEndDetected.Raise(RecognitionEventArgs{SessionId(), SamplesToTime(sessionSamples_)});
        });
        return end;
    }

    // A failed utterance ends the session: the rest of its press in the stream is not heard by the
    // next one.
    void DropBufferedAudio() {
        std::array<std::uint8_t, 4096> bytes{};
        while (stream_->ReadAvailable(std::span<std::uint8_t>(bytes.data(), bytes.size())) > 0) {}
        pending_.clear();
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

    const std::string url_;
    const std::string key_;
    const CloudSpeechOptions options_;
    const std::shared_ptr<PushAudioInputStream> stream_;

    // The thread's own.
    std::int64_t sessionSamples_ = 0;
    std::int32_t channels_ = 1;
    VoiceActivityDetector vad_;
    std::deque<std::vector<std::int16_t>> preroll_;
    // Raw interleaved bytes read from the stream but not yet made into a frame.
    std::vector<std::uint8_t> pending_;
};

// Core takes over the options and the stream; this object only forwards start and stop to the
// session thread.
CloudSpeechRecognizer::CloudSpeechRecognizer(const SpeechConfig& config, CloudSpeechOptions options,
                                             std::shared_ptr<PushAudioInputStream> stream)
    : sessions_(*this, std::make_shared<Core>(config, std::move(options), std::move(stream))) {}

CloudSpeechRecognizer::~CloudSpeechRecognizer() = default;

Task<void> CloudSpeechRecognizer::StartContinuousRecognitionAsync() { return sessions_.Start(); }

Task<void> CloudSpeechRecognizer::StopContinuousRecognitionAsync() { return sessions_.Stop(); }

}  // namespace companion
