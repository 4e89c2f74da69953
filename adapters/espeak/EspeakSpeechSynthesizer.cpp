/*
 * Turns SSML into WAVE audio by posting one job per request to the shared engine, and cancels
 * through a counter. SpeakSsmlAsync notes the counter's value, Synthesize compares it before
 * starting, and OnAudio compares it again at each block. Stopping or destroying the synthesizer
 * advances the counter, so requests made earlier see a mismatch while later ones carry the new
 * value. Synthesize reports malformed SSML, unknown voices and espeak-ng errors as Canceled
 * results.
 */
#include "adapters/espeak/EspeakSpeechSynthesizer.h"

#include <espeak-ng/espeak_ng.h>

#include <exception>
#include <utility>
#include <vector>

#include "adapters/espeak/EspeakVoiceMap.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/engine/audio/RiffWaveWriter.h"
#include "platform/speech/ssml/SsmlError.h"
#include "platform/speech/ssml/SsmlReader.h"

namespace companion {

namespace {

// What espeak-ng's process-wide callback writes into; reached through the user data of the call.
struct Capture {
    std::vector<std::int16_t> samples;
    // Points into the StopState, which the job's own shared pointer keeps alive during the
    // synthesis.
    const std::atomic<std::uint64_t>* generation = nullptr;
    std::uint64_t startedUnder = 0;
    const EspeakSynthesisObserver* observer = nullptr;
    // Tells Synthesize that the abort was requested here, whatever status espeak-ng returns for
    // it.
    bool stopped = false;
};

// Runs inside espeak_ng_Synthesize, so on the worker thread with the global lock held. A call
// without audio still reports progress and checks for a stop. Blocks of 1000 and 500 samples make
// the observer see 1000, then 1500.
int OnAudio(short* wave, int count, espeak_EVENT* events) {
    auto* capture = events != nullptr ? static_cast<Capture*>(events->user_data) : nullptr;
    if (capture == nullptr) return 0;
    if (wave != nullptr && count > 0) capture->samples.insert(capture->samples.end(), wave, wave + count);
    // The observer may be empty, and calling an empty std::function throws. It runs before the
    // generation check, so a stop it requests takes effect at this same block.
    if (*capture->observer) (*capture->observer)(capture->samples.size());
    if (capture->generation->load(std::memory_order_acquire) != capture->startedUnder) {
        capture->stopped = true;
        return 1;  // tells espeak-ng to abandon the rest
    }
    return 0;
}

SpeechSynthesisResult Cancelled(CancellationReason reason, CancellationErrorCode code, std::string details) {
    return SpeechSynthesisResult::Canceled({reason, code, std::move(details)});
}

}  // namespace

EspeakSpeechSynthesizer::EspeakSpeechSynthesizer(std::shared_ptr<EspeakEngine> engine, const SpeechConfig& config,
                                                 EspeakSynthesisObserver observer)
    : engine_(std::move(engine)), language_(config.SpeechSynthesisLanguage), observer_(std::move(observer)) {}

// Does not wait by itself. The counter moves before engine_ is released, so if this was the
// engine's last owner, the join there meets syntheses that cut themselves short.
EspeakSpeechSynthesizer::~EspeakSpeechSynthesizer() { stop_->generation.fetch_add(1, std::memory_order_acq_rel); }

Task<SpeechSynthesisResult> EspeakSpeechSynthesizer::SpeakSsmlAsync(std::string ssml) {
    return SpeakSsmlAsync(std::move(ssml), EspeakVariant{});
}

Task<SpeechSynthesisResult> EspeakSpeechSynthesizer::SpeakSsmlAsync(std::string ssml, EspeakVariant variant) {
    TaskCompletionSource<SpeechSynthesisResult> completion;
    auto task = completion.GetTask();
    // Read on the calling thread, not in the job, so a stop that arrives while the job is queued
    // is noticed: posted under 4, stopped to 5, the job finds 5 and gives up.
    const std::uint64_t generation = stop_->generation.load(std::memory_order_acquire);
    // The job captures copies and shared state but never `this`, because the synthesizer may be
    // destroyed before the job runs.
    engine_->Post([completion, ssml = std::move(ssml), language = language_, variant = std::move(variant), stop = stop_,
                   generation, observer = observer_]() mutable {
        completion.SetResult(Synthesize(ssml, language, variant, *stop, generation, observer));
    });
    return task;
}

Task<void> EspeakSpeechSynthesizer::StopSpeakingAsync() {
    // Must come before the post below; otherwise the marker job would wait for the running
    // synthesis to speak to its end.
    stop_->generation.fetch_add(1, std::memory_order_acq_rel);
    // Queued behind every synthesis posted so far, so it completes once they all have ended.
    TaskCompletionSource<void> completion;
    auto task = completion.GetTask();
    engine_->Post([completion]() mutable { completion.SetResult(); });
    return task;
}

SpeechSynthesisResult EspeakSpeechSynthesizer::Synthesize(const std::string& ssml, const std::string& fallbackLanguage,
                                                          const EspeakVariant& variant, const StopState& stop,
                                                          std::uint64_t generation,
                                                          const EspeakSynthesisObserver& observer) {
    // Checked before parsing, so a request cancelled in the queue neither reads its SSML nor takes
    // the global lock.
    if (stop.generation.load(std::memory_order_acquire) != generation) {
        return Cancelled(CancellationReason::CancelledByUser, CancellationErrorCode::NoError, {});
    }
    SsmlSpeech speech;
    try {
        speech = SsmlReader::Read(ssml);
    } catch (const SsmlError& error) {
        return Cancelled(CancellationReason::Error, CancellationErrorCode::BadRequest, error.what());
    }
    const std::string voice = EspeakVoiceMap::VoiceFor(speech.voiceName, fallbackLanguage);
    const EspeakProsody prosody = EspeakVoiceMap::ProsodyFor(speech.style);
    // Catches only names whose language part is malformed; a well-formed one that espeak-ng does
    // not have fails at espeak_ng_SetVoiceByName instead.
    if (voice.empty()) {
        return Cancelled(CancellationReason::Error, CancellationErrorCode::BadRequest,
                         "The voice '" + speech.voiceName + "' is not available.");
    }

    // May live on the stack because in synchronous mode every callback happens before
    // espeak_ng_Synthesize returns.
    Capture capture;
    capture.generation = &stop.generation;
    capture.startedUnder = generation;
    capture.observer = &observer;
    int rate = 0;
    try {
        auto lock = EspeakEngine::LockInitialised();
        // Copied while the lock is held, since the WAVE file is built after it is released.
        rate = EspeakEngine::SampleRate();
        const std::string espeakVoice = EspeakVoiceMap::WithVariant(voice, variant, prosody.whisper);
        if (espeak_ng_SetVoiceByName(espeakVoice.c_str()) != ENS_OK) {
            return Cancelled(CancellationReason::Error, CancellationErrorCode::BadRequest,
                             "The voice '" + speech.voiceName + "' is not available.");
        }
        // The final 0 makes each value absolute rather than relative to the current one. All four
        // are set every time because they would otherwise carry over from the previous synthesis.
        espeak_ng_SetParameter(espeakRATE, prosody.rate, 0);
        espeak_ng_SetParameter(espeakPITCH, prosody.pitch, 0);
        espeak_ng_SetParameter(espeakRANGE, prosody.range, 0);
        espeak_ng_SetParameter(espeakVOLUME, prosody.volume, 0);
        espeak_SetSynthCallback(OnAudio);
        // The size includes the terminating zero, so a text of 5 bytes passes 6. The capture's
        // address comes back to OnAudio as the events' user data.
        const espeak_ng_STATUS status = espeak_ng_Synthesize(speech.text.c_str(), speech.text.size() + 1, 0,
                                                             POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &capture);
        if (status != ENS_OK && !capture.stopped) {
            char message[512] = {};
            espeak_ng_GetStatusCodeMessage(status, message, sizeof message);
            return Cancelled(CancellationReason::Error, CancellationErrorCode::RuntimeError,
                             std::string("espeak-ng could not synthesize: ") + message);
        }
    } catch (const std::exception& error) {
        return Cancelled(CancellationReason::Error, CancellationErrorCode::RuntimeError, error.what());
    }
    // Samples gathered before the stop are discarded. A stop that arrives after the last callback
    // goes unnoticed, and the result is Completed.
    if (capture.stopped) return Cancelled(CancellationReason::CancelledByUser, CancellationErrorCode::NoError, {});
    return SpeechSynthesisResult::Completed(RiffWaveWriter::Pcm16(capture.samples, 1, rate));
}

}  // namespace companion
