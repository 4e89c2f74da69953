/*
 * Turns a pushed audio stream into recognition events with a pocketsphinx decoder. Core does the
 * work: it loads the decoder once in Prepare, then RunSession reads blocks and passes them to
 * Feed, which converts them to mono and follows the voice activity detection. A change to speech
 * opens a phrase, and a change to silence closes it through FinishPhrase, which also opens the
 * next utterance. An utterance therefore stays open for as long as a session reads audio. Times in
 * the events are counted in samples from the start of the session.
 */
#include "adapters/pocketsphinx/PocketsphinxRecognizer.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "adapters/pocketsphinx/PocketsphinxDecoder.h"
#include "adapters/pocketsphinx/PocketsphinxError.h"
#include "adapters/pocketsphinx/PocketsphinxModel.h"

namespace companion {

namespace {

// The rate and depth of the en-us acoustic model.
constexpr std::int32_t kModelRate = 16000;
// How much audio one read takes at most: 64 ms of mono 16 kHz audio.
constexpr std::size_t kReadBytes = 2048;

// Multiplies before dividing to keep fractions of a second: one sample gives 62500 ns and a block
// of 1024 gives 64 ms.
std::chrono::nanoseconds SamplesToTime(std::int64_t samples) {
    return std::chrono::nanoseconds(samples * 1'000'000'000 / kModelRate);
}

}  // namespace

// What the recognizer does on its session thread: it loads the decoder before the first session and
// decodes the stream in each.
class PocketsphinxRecognizer::Core final : public RecognitionSessionThread::Body {
public:
    Core(PocketsphinxOptions options, std::string language, std::shared_ptr<PushAudioInputStream> stream)
        : options_(std::move(options)), language_(std::move(language)), stream_(std::move(stream)) {}

private:
    void Prepare() override { LoadDecoder(); }

    // The counter is shared by all recognizers in the process, so ids do not repeat between them.
    // Relaxed order is enough because nothing but the number itself is shared.
    std::string NextSessionId() override {
        static std::atomic<std::uint64_t> last{0};
        return "pocketsphinx-" + std::to_string(last.fetch_add(1, std::memory_order_relaxed) + 1);
    }

    // A failure is kept as text instead of being thrown: decoder_ stays null, and each session
    // then reports loadError_ and ends.
    void LoadDecoder() {
        try {
            decoder_ = std::make_unique<PocketsphinxDecoder>(
                PocketsphinxModel::ForLanguage(options_.ModelRoot, language_.empty() ? "en-us" : language_),
                options_.FlatLexiconPass, options_.BestPathPass, options_.LookaheadFrames);
        } catch (const std::exception& error) {
            loadError_ = error.what();
        }
    }

    void RunSession(const std::stop_token& stop) override {
        // Restarts the clock, so that offsets count from this session and not from an earlier one.
        sessionSamples_ = 0;
        const AudioStreamFormat format = stream_->Format();
        // The channel check also protects Feed, which divides by the channel count.
        if (format.SamplesPerSecond != kModelRate || format.BitsPerSample != 16 || format.Channels < 1) {
            RaiseError(CancellationErrorCode::BadRequest,
                       "pocketsphinx recognises 16000 Hz 16-bit PCM; the stream declares " +
                           std::to_string(format.SamplesPerSecond) + " Hz, " + std::to_string(format.BitsPerSample) +
                           "-bit, " + std::to_string(format.Channels) + " channel(s).");
            return;
        }
        if (decoder_ == nullptr) {
            RaiseError(CancellationErrorCode::BadRequest, loadError_);
            return;
        }
        try {
            decoder_->StartUtterance();
            inSpeech_ = false;
            // Half a frame left over from an earlier session would shift every following sample.
            pending_.clear();
            std::array<std::uint8_t, kReadBytes> bytes{};
            while (true) {
                std::size_t count = 0;
                // After a stop the loop no longer waits for audio: it takes what is already there,
                // block by block, until nothing is left.
                if (stop.stop_requested()) {
                    // What was written before the stop is still heard.
                    count = stream_->ReadAvailable(bytes);
                    if (count == 0) break;
                } else {
                    count = stream_->Read(bytes, stop);
                    if (count == 0) {
                        // An empty read has two meanings. If a stop woke it, the loop goes round
                        // again to drain the stream; otherwise the stream has ended.
                        if (stop.stop_requested()) continue;
                        // The open phrase gets its final result before the cancellation event
                        // announces the end of the stream.
                        FinishPhrase();
                        Raise([this](SpeechRecognizer& owner) {
                            owner.Canceled.Raise(SpeechRecognitionCanceledEventArgs{
                                SessionId(), CancellationReason::EndOfStream, CancellationErrorCode::NoError, {}});
                        });
                        // FinishPhrase leaves a new utterance open, and without a phrase the
                        // current one still is. Closing it here lets the next session start
                        // afresh, since StartUtterance does nothing while one is open.
                        decoder_->EndUtterance();
                        return;
                    }
                }
                Feed(std::span<const std::uint8_t>(bytes.data(), count), format.Channels);
            }
            FinishPhrase();
            decoder_->EndUtterance();
        } catch (const std::exception& error) {
            // Does nothing if the failure came while no utterance was open. A phrase in progress
            // is dropped without a final result.
            decoder_->EndUtterance();
            inSpeech_ = false;
            RaiseError(CancellationErrorCode::RuntimeError, error.what());
        }
    }

    // Turns whole frames of little-endian 16-bit PCM into mono samples and decodes them; a partial
    // frame waits for the rest of its bytes.
    void Feed(std::span<const std::uint8_t> bytes, std::int32_t channels) {
        // Bytes go behind what the last call left over. In stereo a frame is 4 bytes, so 10
        // pending bytes give 2 frames and 2 bytes wait.
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        const std::size_t frameBytes = static_cast<std::size_t>(channels) * 2;
        const std::size_t frames = pending_.size() / frameBytes;
        if (frames == 0) return;
        samples_.resize(frames);
        for (std::size_t frame = 0; frame < frames; ++frame) {
            // The channels are averaged: 1000 and -200 give 400. The 32-bit sum holds loud
            // channels such as 30000 and 30000, which would not fit in 16 bits.
            std::int32_t sum = 0;
            for (std::int32_t channel = 0; channel < channels; ++channel) {
                const std::size_t at = frame * frameBytes + static_cast<std::size_t>(channel) * 2;
                sum += static_cast<std::int16_t>(static_cast<std::uint16_t>(pending_[at] | (pending_[at + 1] << 8)));
            }
            samples_[frame] = static_cast<std::int16_t>(sum / channels);
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(frames * frameBytes));

        decoder_->Process(samples_);
        // Counted before any event is raised, so the times below include this block.
        sessionSamples_ += static_cast<std::int64_t>(frames);
        const bool inSpeech = decoder_->InSpeech();
        if (inSpeech && !inSpeech_) {
            inSpeech_ = true;
            // The detection is asked once per block, so the phrase is taken to start where the
            // block did. With 17024 samples counted after a block of 1024, the start is 16000, or
            // 1 s.
            phraseStart_ = sessionSamples_ - static_cast<std::int64_t>(frames);
            lastHypothesis_.clear();
            Raise([this](SpeechRecognizer& owner) {
                owner.SpeechStartDetected.Raise(RecognitionEventArgs{SessionId(), SamplesToTime(phraseStart_)});
            });
        }
        if (inSpeech && inSpeech_) {
            std::string hypothesis = decoder_->Hypothesis();
            // The hypothesis often stays the same from block to block; an event is raised when the
            // text has changed.
            if (!hypothesis.empty() && hypothesis != lastHypothesis_) {
                lastHypothesis_ = hypothesis;
                // The text is captured by reference and is gone after this block, so Raise has to
                // run the function before it returns.
                Raise([this, &hypothesis](SpeechRecognizer& owner) {
                    owner.Recognizing.Raise(SpeechRecognitionEventArgs{
                        SessionId(),
                        {ResultReason::RecognizingSpeech, hypothesis, SamplesToTime(phraseStart_),
                         SamplesToTime(sessionSamples_ - phraseStart_)}});
                });
            }
        }
        if (!inSpeech && inSpeech_) FinishPhrase();
    }

    // Ends the phrase in progress, if any: its final result, then the end of speech.
    void FinishPhrase() {
        // Lets RunSession call this at the end of a session without knowing whether a phrase is
        // open.
        if (!inSpeech_) return;
        inSpeech_ = false;
        // This final text can differ from the last one sent with Recognizing. Speech without any
        // words becomes NoMatch.
        const std::string text = decoder_->EndUtterance();
        const SpeechRecognitionResult result{text.empty() ? ResultReason::NoMatch : ResultReason::RecognizedSpeech,
                                             text, SamplesToTime(phraseStart_),
                                             SamplesToTime(sessionSamples_ - phraseStart_)};
        Raise([this, &result](SpeechRecognizer& owner) {
            owner.Recognized.Raise(SpeechRecognitionEventArgs{SessionId(), result});
        });
        Raise([this](SpeechRecognizer& owner) {
            owner.SpeechEndDetected.Raise(RecognitionEventArgs{SessionId(), SamplesToTime(sessionSamples_)});
        });
        // The decoder ignores audio outside an utterance, so the next phrase needs one open
        // already. If this throws, RunSession's handler reports it.
        decoder_->StartUtterance();
    }

    // Raises the event but does not end the session; the callers return or finish after it.
    void RaiseError(CancellationErrorCode code, const std::string& details) {
        Raise([this, code, &details](SpeechRecognizer& owner) {
            owner.Canceled.Raise(
                SpeechRecognitionCanceledEventArgs{SessionId(), CancellationReason::Error, code, details});
        });
    }

    // Set before the thread starts; read only by it.
    const PocketsphinxOptions options_;
    const std::string language_;
    const std::shared_ptr<PushAudioInputStream> stream_;

    // The thread's own.
    std::unique_ptr<PocketsphinxDecoder> decoder_;
    std::string loadError_;
    std::int64_t sessionSamples_ = 0;
    // A position in samples within the session; meaningful while a phrase is open.
    std::int64_t phraseStart_ = 0;
    bool inSpeech_ = false;
    std::string lastHypothesis_;
    // Between calls to Feed it holds less than one whole frame.
    std::vector<std::uint8_t> pending_;
    // A member so that its memory is reused from block to block.
    std::vector<std::int16_t> samples_;
};

// Core gets no reference to the recognizer; its events reach it through the owner argument that
// Raise passes in.
PocketsphinxRecognizer::PocketsphinxRecognizer(PocketsphinxOptions options, std::string language,
                                               std::shared_ptr<PushAudioInputStream> stream)
    : sessions_(*this, std::make_shared<Core>(std::move(options), std::move(language), std::move(stream))) {}

PocketsphinxRecognizer::~PocketsphinxRecognizer() = default;

Task<void> PocketsphinxRecognizer::StartContinuousRecognitionAsync() { return sessions_.Start(); }

Task<void> PocketsphinxRecognizer::StopContinuousRecognitionAsync() { return sessions_.Stop(); }

}  // namespace companion
