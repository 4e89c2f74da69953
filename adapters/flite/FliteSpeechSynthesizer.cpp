/*
 * Turns each speak request into a job on the engine's worker, which reads the SSML, picks voice
 * and prosody, and runs flite sentence by sentence while a callback collects the samples and
 * passes them on. Cancellation rests on one shared counter: a request remembers its value when it
 * is made, and stopping or destroying the synthesizer raises it, so older requests see a
 * difference and give up while later ones run. The counter is read before the work, before each
 * sentence and after each block. The flite lock is held from the choice of the voice until the
 * last sentence is done.
 */
#include "adapters/flite/FliteSpeechSynthesizer.h"

extern "C" {
#include <flite/flite.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/flite/FliteSentences.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/engine/audio/RiffWaveWriter.h"
#include "platform/speech/ssml/SsmlError.h"
#include "platform/speech/ssml/SsmlReader.h"

namespace companion {

namespace {

// Of the pause flite opens each utterance with (150-270 ms, by voice), this much is kept: the
// first sentence's voice starts sooner, and between two sentences the pause stays natural (the
// sentence before ends with a pause of its own).
constexpr double KeptOpeningPauseSeconds = 0.05;

// What flite's streaming callback writes into; reached through the callback's user data.
struct Capture {
    std::vector<std::int16_t> samples;
    const std::atomic<std::uint64_t>* generation = nullptr;
    // The counter's value when the request was made; any other value now means the request was
    // stopped.
    std::uint64_t startedUnder = 0;
    const FliteSynthesisObserver* observer = nullptr;
    const SynthesizedAudioObserver* onAudio = nullptr;
    long dropUntil = 0;  // samples of the current utterance's opening pause left out
    // Whether the callback ran for the current sentence, in which case its samples are already
    // taken over.
    bool streamed = false;
    bool stopped = false;
};

// How much of an utterance's opening pause to leave out, from the segments flite has timed.
long OpeningPauseToDrop(const cst_utterance* utterance) {
    if (utterance == nullptr) return 0;
    cst_relation* segments = utt_relation(utterance, "Segment");
    const cst_item* first = segments != nullptr ? relation_head(segments) : nullptr;
    if (first == nullptr || std::string_view(item_feat_string(first, "name")) != "pau") return 0;
    const double drop = item_feat_float(first, "end") - KeptOpeningPauseSeconds;
    return drop > 0.0 ? std::lround(drop * FliteEngine::SampleRate) : 0;
}

// Runs inside flite_text_to_wave, on the worker and under the flite lock. The wave holds the
// utterance from its beginning, and start and size mark the new block in it.
int OnAudio(const cst_wave* wave, int start, int size, int /*last*/, cst_audio_streaming_info* info) {
    auto* capture = static_cast<Capture*>(info->userdata);
    capture->streamed = true;
    // A start of 0 opens a new utterance, so the pause is measured afresh here and then holds for
    // the blocks that follow.
    if (start == 0) capture->dropUntil = OpeningPauseToDrop(info->utt);
    if (wave != nullptr && size > 0 && start >= 0 && start + size <= wave->num_samples) {
        // The pause may end inside a block or beyond it: with 2400 samples to drop, a block from 0
        // to 4000 adds 1600, and one from 0 to 2000 adds none.
        const long from = std::max<long>(start, capture->dropUntil);
        const long to = static_cast<long>(start) + size;
        if (to > from) {
            const std::size_t before = capture->samples.size();
            capture->samples.insert(capture->samples.end(), wave->samples + from, wave->samples + to);
            // The block is a view into samples, which may move when the next block is appended, so
            // a receiver that keeps the audio has to copy it. The function is empty for a request
            // without streaming.
            if (*capture->onAudio) {
                (*capture->onAudio)(SynthesizedAudioBlock{
                    std::span<const std::int16_t>(capture->samples).subspan(before), 1, FliteEngine::SampleRate});
            }
        }
    }
    if (*capture->observer) (*capture->observer)(capture->samples.size());
    // Checked after the observers have run, so a stop made while they run already takes effect at
    // this block.
    if (capture->generation->load(std::memory_order_acquire) != capture->startedUnder) {
        capture->stopped = true;
        return CST_AUDIO_STREAM_STOP;
    }
    return CST_AUDIO_STREAM_CONT;
}

SpeechSynthesisResult Cancelled(CancellationReason reason, CancellationErrorCode code, std::string details) {
    return SpeechSynthesisResult::Canceled({reason, code, std::move(details)});
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Sets a line's features on the voice and takes them off again, whatever happens in between, so
// nothing of one line (or one avatar) lingers into the next.
class LineFeatures {
public:
    LineFeatures(cst_voice* voice, const FliteProsody& prosody, cst_audio_streaming_info* streaming) : voice_(voice) {
        flite_feat_set_float(voice_->features, "duration_stretch", prosody.stretch);
        // With a pitch of 0 neither feature is set, and the spread is ignored too.
        if (prosody.pitchHz > 0.0f) {
            flite_feat_set_float(voice_->features, "int_f0_target_mean", prosody.pitchHz);
            flite_feat_set_float(voice_->features, "int_f0_target_stddev", prosody.pitchSpreadHz);
        }
        // The feature owns the streaming record from here and frees it when removed.
        flite_feat_set(voice_->features, "streaming_info", audio_streaming_info_val(streaming));
    }
    ~LineFeatures() {
        for (const char* name : {"duration_stretch", "int_f0_target_mean", "int_f0_target_stddev", "streaming_info"})
            feat_remove(voice_->features, name);
    }
    LineFeatures(const LineFeatures&) = delete;
    LineFeatures& operator=(const LineFeatures&) = delete;

private:
    cst_voice* voice_;
};

}  // namespace

FliteSpeechSynthesizer::FliteSpeechSynthesizer(std::shared_ptr<FliteEngine> engine,
                                               std::shared_ptr<const FliteVoiceMap> voices, const SpeechConfig& config,
                                               FliteSynthesisObserver observer)
    : engine_(std::move(engine)),
      voices_(std::move(voices)),
      language_(config.SpeechSynthesisLanguage),
      observer_(std::move(observer)) {}

// Does not wait for the worker. Jobs still queued hold the counter through their own shared
// pointer, find it changed and complete as cancelled.
FliteSpeechSynthesizer::~FliteSpeechSynthesizer() { stop_->generation.fetch_add(1, std::memory_order_acq_rel); }

// The voice name decides alone when there is one: "en-US-AvaNeural" passes, and "de-DE" as a voice
// fails even if the language is "en-US". With both empty the answer is yes.
bool FliteSpeechSynthesizer::SpeaksEnglish(const std::string& voiceName, const std::string& fallbackLanguage) {
    const std::string source = Lower(!voiceName.empty() ? voiceName : fallbackLanguage);
    return source.empty() || source == "en" || source.rfind("en-", 0) == 0;
}

Task<SpeechSynthesisResult> FliteSpeechSynthesizer::SpeakSsmlAsync(std::string ssml) {
    return SpeakSsmlStreamingAsync(std::move(ssml), {});
}

Task<SpeechSynthesisResult> FliteSpeechSynthesizer::SpeakSsmlStreamingAsync(std::string ssml,
                                                                            SynthesizedAudioObserver onAudio) {
    TaskCompletionSource<SpeechSynthesisResult> completion;
    auto task = completion.GetTask();
    // Read here and not in the job, so a stop made while the job still waits in the queue cancels
    // it.
    const std::uint64_t generation = stop_->generation.load(std::memory_order_acquire);
    // The job carries copies of all it needs and never touches this object, which may be gone when
    // the job runs.
    engine_->Post([completion, ssml = std::move(ssml), voices = voices_, language = language_, stop = stop_, generation,
                   observer = observer_, onAudio = std::move(onAudio)]() mutable {
        // Synthesize has returned, and so let go of the flite lock, before the result is set.
        completion.SetResult(Synthesize(ssml, *voices, language, *stop, generation, observer, onAudio));
    });
    return task;
}

Task<void> FliteSpeechSynthesizer::StopSpeakingAsync() {
    // Must come before the Post below: raised first, it cuts short the jobs ahead in the queue,
    // and the returned task need not wait for them to speak to their end.
    stop_->generation.fetch_add(1, std::memory_order_acq_rel);
    // Queued behind every synthesis posted so far, so it completes once they all have ended.
    TaskCompletionSource<void> completion;
    auto task = completion.GetTask();
    engine_->Post([completion]() mutable { completion.SetResult(); });
    return task;
}

SpeechSynthesisResult FliteSpeechSynthesizer::Synthesize(const std::string& ssml, const FliteVoiceMap& voices,
                                                         const std::string& fallbackLanguage, const StopState& stop,
                                                         std::uint64_t generation,
                                                         const FliteSynthesisObserver& observer,
                                                         const SynthesizedAudioObserver& onAudio) {
    if (stop.generation.load(std::memory_order_acquire) != generation) {
        return Cancelled(CancellationReason::CancelledByUser, CancellationErrorCode::NoError, {});
    }
    SsmlSpeech speech;
    try {
        speech = SsmlReader::Read(ssml);
    } catch (const SsmlError& error) {
        return Cancelled(CancellationReason::Error, CancellationErrorCode::BadRequest, error.what());
    }
    if (!SpeaksEnglish(speech.voiceName, fallbackLanguage)) {
        return Cancelled(CancellationReason::Error, CancellationErrorCode::BadRequest,
                         "The voice '" + (speech.voiceName.empty() ? fallbackLanguage : speech.voiceName) +
                             "' is not available: flite speaks English only.");
    }
    const FliteProsody prosody = voices.ProsodyFor(speech.voiceName, speech.style);

    // Declared outside the locked block because flite's callback writes into it and the samples
    // are read after the lock is released.
    Capture capture;
    capture.generation = &stop.generation;
    capture.startedUnder = generation;
    capture.observer = &observer;
    capture.onAudio = &onAudio;
    cst_voice* voice = nullptr;
    {
        const auto lock = FliteEngine::LockVoice(prosody.voice, voice);
        if (voice == nullptr) {
            return Cancelled(CancellationReason::Error, CancellationErrorCode::BadRequest,
                             "The flite voice '" + prosody.voice + "' is not available.");
        }
        cst_audio_streaming_info* streaming = new_audio_streaming_info();
        streaming->asc = OnAudio;
        streaming->userdata = &capture;
        // Declared after the lock, so it is destroyed first: the features come off the voice while
        // flite is still locked.
        const LineFeatures features(voice, prosody, streaming);
        for (const std::string& sentence : FliteSentences::Split(speech.text)) {
            if (stop.generation.load(std::memory_order_acquire) != generation) {
                capture.stopped = true;
                break;
            }
            // Reset for each sentence, or the check below would take an earlier sentence's
            // streaming for this one's.
            capture.streamed = false;
            cst_wave* wave = flite_text_to_wave(sentence.c_str(), voice);
            // A null wave after a stop is not a failure; it is reported as a cancellation below.
            if (wave == nullptr && !capture.stopped) {
                return Cancelled(CancellationReason::Error, CancellationErrorCode::RuntimeError,
                                 "flite could not synthesize the text.");
            }
            // A voice that does not stream hands everything over at the end.
            if (wave != nullptr && !capture.streamed) {
                const std::size_t before = capture.samples.size();
                capture.samples.insert(capture.samples.end(), wave->samples, wave->samples + wave->num_samples);
                if (onAudio && capture.samples.size() > before) {
                    onAudio(SynthesizedAudioBlock{std::span<const std::int16_t>(capture.samples).subspan(before), 1,
                                                  FliteEngine::SampleRate});
                }
            }
            if (wave != nullptr) delete_wave(wave);
            if (capture.stopped) break;
        }
    }
    // Samples gathered before a stop are discarded here, though streamed blocks have already
    // reached the receiver. A stop that comes after the last check changes nothing, and a text
    // without sentences completes with no samples.
    if (capture.stopped) return Cancelled(CancellationReason::CancelledByUser, CancellationErrorCode::NoError, {});
    return SpeechSynthesisResult::Completed(RiffWaveWriter::Pcm16(capture.samples, 1, FliteEngine::SampleRate));
}

}  // namespace companion
