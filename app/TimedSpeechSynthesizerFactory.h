#pragma once
// Wraps the speech engine's synthesizer factory so the headless app can report how long synthesis
// takes: every synthesizer it makes forwards to the engine's and notes, on the steady clock, when
// the last synthesis was asked for, when it handed over its first streamed block and when its
// result arrived. It changes nothing of what is spoken or returned.
//
// Thread rules: as the wrapped factory and synthesizers (any thread); the times are atomics.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/speech/SpeechSynthesizerFactory.h"

namespace companion {

class TimedSpeechSynthesizerFactory final : public SpeechSynthesizerFactory {
public:
    // The wrapped factory must outlive this one and every synthesizer made here.
    explicit TimedSpeechSynthesizerFactory(SpeechSynthesizerFactory& engine);

    std::unique_ptr<SpeechSynthesizer> Create(const SpeechConfig& config) override;

    // Steady-clock times of the latest synthesis; zero before the first.
    std::chrono::steady_clock::time_point LastStarted() const;
    std::chrono::steady_clock::time_point LastCompleted() const;
    // When the latest streamed synthesis handed over its first block; zero for one played whole.
    std::chrono::steady_clock::time_point LastFirstBlock() const;

private:
    class Synthesizer;
    struct Times {
        std::atomic<std::int64_t> started{0};
        std::atomic<std::int64_t> completed{0};
        std::atomic<std::int64_t> firstBlock{0};
    };

    SpeechSynthesizerFactory& engine_;
    std::shared_ptr<Times> times_ = std::make_shared<Times>();
};

}  // namespace companion
