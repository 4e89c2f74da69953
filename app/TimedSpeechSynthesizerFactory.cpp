/*
 * Decorates an engine's synthesizers with time stamps. Each synthesizer made here shares one Times
 * block with its factory, writes to it around the engine call and from the audio observer, and the
 * Last... getters read it back. As the block is shared, the getters tell of the latest synthesis
 * by any of these synthesizers.
 */
#include "app/TimedSpeechSynthesizerFactory.h"

#include <utility>

#include "platform/speech/SpeechSynthesizer.h"

namespace companion {
namespace {

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::chrono::steady_clock::time_point At(std::int64_t nanoseconds) {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(nanoseconds)));
}

}  // namespace

class TimedSpeechSynthesizerFactory::Synthesizer final : public SpeechSynthesizer {
public:
    Synthesizer(std::unique_ptr<SpeechSynthesizer> engine, std::shared_ptr<Times> times)
        : engine_(std::move(engine)), times_(std::move(times)) {}

    // The empty observer means no block is ever stamped, so LastFirstBlock stays zero for this
    // call.
    Task<SpeechSynthesisResult> SpeakSsmlAsync(std::string ssml) override {
        return SpeakSsmlStreamingAsync(std::move(ssml), {});
    }

    Task<SpeechSynthesisResult> SpeakSsmlStreamingAsync(std::string ssml, SynthesizedAudioObserver onAudio) override {
        // The times, not this object, are used after the wait: the synthesizer may be replaced
        // while its last synthesis is still in flight.
        const std::shared_ptr<Times> times = times_;
        times->started.store(Now(), std::memory_order_release);
        // Cleared for each synthesis so that the exchange below can stamp again. The completed
        // time is not cleared: until this synthesis ends, it is still that of an earlier one.
        times->firstBlock.store(0, std::memory_order_release);
        SynthesizedAudioObserver timed;
        if (onAudio) {
            timed = [times, onAudio = std::move(onAudio)](const SynthesizedAudioBlock& block) {
                std::int64_t none = 0;
                // Only the first block finds zero and stores its time. With blocks at 500 and 900,
                // the first turns 0 into 500 and the second leaves it. A failed exchange writes
                // the found value into none, hence a fresh zero per block.
                times->firstBlock.compare_exchange_strong(none, Now(), std::memory_order_acq_rel);
                onAudio(block);
            };
        }
        SpeechSynthesisResult result =
            co_await engine_->SpeakSsmlStreamingAsync(std::move(ssml), std::move(timed)).ResumeAnywhere();
        // Not reached if the engine throws, so a failed synthesis leaves the earlier completion
        // time.
        times->completed.store(Now(), std::memory_order_release);
        co_return result;
    }

    Task<void> StopSpeakingAsync() override { return engine_->StopSpeakingAsync(); }

private:
    std::unique_ptr<SpeechSynthesizer> engine_;
    std::shared_ptr<Times> times_;
};

TimedSpeechSynthesizerFactory::TimedSpeechSynthesizerFactory(SpeechSynthesizerFactory& engine) : engine_(engine) {}

std::unique_ptr<SpeechSynthesizer> TimedSpeechSynthesizerFactory::Create(const SpeechConfig& config) {
    return std::make_unique<Synthesizer>(engine_.Create(config), times_);
}

std::chrono::steady_clock::time_point TimedSpeechSynthesizerFactory::LastStarted() const {
    return At(times_->started.load(std::memory_order_acquire));
}

std::chrono::steady_clock::time_point TimedSpeechSynthesizerFactory::LastFirstBlock() const {
    return At(times_->firstBlock.load(std::memory_order_acquire));
}

std::chrono::steady_clock::time_point TimedSpeechSynthesizerFactory::LastCompleted() const {
    return At(times_->completed.load(std::memory_order_acquire));
}

}  // namespace companion
