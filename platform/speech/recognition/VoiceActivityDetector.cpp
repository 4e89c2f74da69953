/*
 * Rates each frame by its RMS level against full scale, then lets two opposing run counters turn
 * those verdicts into a start or end change, reported once per transition.
 */
#include "platform/speech/recognition/VoiceActivityDetector.h"

#include <algorithm>
#include <cmath>

namespace companion {

namespace {

constexpr double MarginDb = 12.0;
constexpr double MinimumSpeechDb = -45.0;

double LevelDb(std::span<const std::int16_t> frame) {
    if (frame.empty()) return -120.0;
    double sum = 0.0;
    for (const std::int16_t sample : frame) sum += static_cast<double>(sample) * sample;
    const double rms = std::sqrt(sum / static_cast<double>(frame.size()));
    // An RMS below one sample step counts as silence, which also keeps zero out of log10.
    return rms < 1.0 ? -120.0 : 20.0 * std::log10(rms / 32768.0);
}

}  // namespace

VoiceActivityDetector::Change VoiceActivityDetector::Process(std::span<const std::int16_t> frame) {
    const double level = LevelDb(frame);
    // With the floor at -60 the absolute minimum decides (-45 over -48); at -50 the margin does
    // (-38).
    const bool voiced = level > std::max(MinimumSpeechDb, noiseFloorDb_ + MarginDb);
    lastVoiced_ = voiced;
    if (!voiced) noiseFloorDb_ = std::clamp(0.95 * noiseFloorDb_ + 0.05 * level, -90.0, -30.0);
    if (voiced) {
        ++voicedRun_;
        unvoicedRun_ = 0;
        if (!inSpeech_ && voicedRun_ >= StartFrames) {
            inSpeech_ = true;
            return Change::SpeechStarted;
        }
    } else {
        voicedRun_ = 0;
        ++unvoicedRun_;
        if (inSpeech_ && unvoicedRun_ >= EndFrames) {
            inSpeech_ = false;
            return Change::SpeechEnded;
        }
    }
    return Change::None;
}

// Keeps noiseFloorDb_, so the learned background level carries over.
void VoiceActivityDetector::Reset() {
    voicedRun_ = 0;
    unvoicedRun_ = 0;
    inSpeech_ = false;
    lastVoiced_ = false;
}

}  // namespace companion
