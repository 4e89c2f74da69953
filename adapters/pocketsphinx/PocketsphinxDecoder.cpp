/*
 * Wraps one pocketsphinx decoder and its configuration, and tracks whether an utterance is open.
 * Audio flows from StartUtterance through Process to EndUtterance; outside an utterance the calls
 * do nothing or return empty results. A saved cepstral mean links utterances: it is loaded before
 * each start and replaced after one that produced words. Loading runs under a process-wide lock,
 * with a thread-local pointer steering error lines into the constructor's message.
 */
#include "adapters/pocketsphinx/PocketsphinxDecoder.h"

#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/err.h>
#include <sphinxbase/feat.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <type_traits>

#include "adapters/pocketsphinx/PocketsphinxError.h"

namespace companion {

namespace {

// The cepstral mean is kept in a vector of float and passed to pocketsphinx as mfcc_t, so the two
// types must match.
static_assert(std::is_same_v<mfcc_t, float>, "pocketsphinx built with fixed-point features");

std::mutex& LoadMutex() {
    static std::mutex mutex;
    return mutex;
}

// pocketsphinx logs through one global callback. Lines are dropped, except that a thread loading a
// decoder collects the error lines into its own buffer, to explain a failure.
thread_local std::string* collectedErrors = nullptr;

// Runs on whichever thread logs. Messages longer than 511 characters are cut by the buffer, and
// several errors are joined with "; ".
extern "C" void CollectPocketsphinxLog(void* /*userData*/, err_lvl_t level, const char* format, ...) {
    if (collectedErrors == nullptr || (level != ERR_ERROR && level != ERR_FATAL) || format == nullptr) return;
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return;
    if (!collectedErrors->empty()) collectedErrors->append("; ");
    collectedErrors->append(text);
}

void InstallLogCallback() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        // Without a log file pocketsphinx also stops printing its configuration on every load.
        err_set_logfp(nullptr);
        err_set_callback(&CollectPocketsphinxLog, nullptr);
    });
}

}  // namespace

PocketsphinxDecoder::PocketsphinxDecoder(const PocketsphinxModel& model, bool flatLexiconPass, bool bestPathPass,
                                         int lookaheadFrames) {
    if (lookaheadFrames < 0) {
        throw PocketsphinxError("pocketsphinx's phone lookahead cannot be " + std::to_string(lookaheadFrames) +
                                " frames.");
    }
    InstallLogCallback();
    std::lock_guard lock(LoadMutex());
    std::string errors;
    // Points at a local string, so it must be cleared before the constructor leaves; that happens
    // right after loading, ahead of the check that throws.
    collectedErrors = &errors;
    const std::string acoustic = model.AcousticModel.string();
    const std::string language = model.LanguageModel.string();
    const std::string dictionary = model.Dictionary.string();
    const std::string lookahead = std::to_string(lookaheadFrames);
    // The argument list is variadic and ends at the null pointer. The strings are named locals so
    // that their c_str() pointers stay valid during the call.
    config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.c_str(), "-lm", language.c_str(), "-dict",
                          dictionary.c_str(), "-fwdflat", flatLexiconPass ? "yes" : "no", "-bestpath",
                          bestPathPass ? "yes" : "no", "-pl_window", lookahead.c_str(), nullptr);
    if (config_ != nullptr) decoder_ = ps_init(config_);
    collectedErrors = nullptr;
    if (decoder_ == nullptr) {
        // A destructor does not run for an object whose constructor throws, so the configuration
        // is released here.
        if (config_ != nullptr) cmd_ln_free_r(config_);
        config_ = nullptr;
        throw PocketsphinxError("pocketsphinx could not load the model in " +
                                model.AcousticModel.parent_path().string() +
                                (errors.empty() ? std::string(".") : ": " + errors));
    }
    // Sized first, because cmn_live_get writes veclen values into the buffer. This first copy is
    // the model's own estimate.
    cmn_t* cepstralMean = ps_get_feat(decoder_)->cmn_struct;
    startingCepstralMean_.resize(static_cast<std::size_t>(cepstralMean->veclen));
    cmn_live_get(cepstralMean, startingCepstralMean_.data());
}

PocketsphinxDecoder::~PocketsphinxDecoder() {
    if (inUtterance_) ps_end_utt(decoder_);
    ps_free(decoder_);
    cmd_ln_free_r(config_);
}

void PocketsphinxDecoder::StartUtterance() {
    if (inUtterance_) return;
    // Must come before the start, so that the first frames are already normalised with the saved
    // mean.
    cmn_live_set(ps_get_feat(decoder_)->cmn_struct, startingCepstralMean_.data());
    if (ps_start_utt(decoder_) < 0) throw PocketsphinxError("pocketsphinx could not start an utterance.");
    inUtterance_ = true;
}

void PocketsphinxDecoder::Process(std::span<const std::int16_t> samples) {
    if (!inUtterance_ || samples.empty()) return;
    // The two FALSE arguments mean that the search runs along with the feature extraction and that
    // this block is not the whole utterance.
    if (ps_process_raw(decoder_, samples.data(), samples.size(), FALSE, FALSE) < 0) {
        throw PocketsphinxError("pocketsphinx could not process the audio.");
    }
}

bool PocketsphinxDecoder::InSpeech() const { return inUtterance_ && ps_get_in_speech(decoder_) != 0; }

std::string PocketsphinxDecoder::Hypothesis() const {
    if (!inUtterance_) return {};
    // The returned text belongs to the decoder, so it is copied before any later call can change
    // it.
    const char* hypothesis = ps_get_hyp(decoder_, nullptr);
    return hypothesis != nullptr ? std::string(hypothesis) : std::string();
}

std::string PocketsphinxDecoder::EndUtterance() {
    if (!inUtterance_) return {};
    ps_end_utt(decoder_);
    inUtterance_ = false;
    // Read after ps_end_utt, since the remaining lookahead frames and the enabled second passes
    // can still change the result.
    const char* hypothesis = ps_get_hyp(decoder_, nullptr);
    std::string heard = hypothesis != nullptr ? std::string(hypothesis) : std::string();
    // An empty result leaves the saved mean alone, so the next start returns to the one from
    // before this utterance.
    if (!heard.empty()) cmn_live_get(ps_get_feat(decoder_)->cmn_struct, startingCepstralMean_.data());
    return heard;
}

}  // namespace companion
