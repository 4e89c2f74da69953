/*
 * Hands out speech synthesizers whose outcomes a test decides. The factory and its synthesizers
 * share one State through a shared_ptr, so the counts, recorded SSML and held syntheses outlive
 * the synthesizer they came from. A synthesis is first recorded, then either finished from the
 * automatic result or queued with its completion source and audio observer. CompleteNext and
 * StreamNext work on the front of that queue, and a stop empties it. State changes happen under
 * the mutex, while completions and observers run after it is released.
 */
#include "tests/doubles/speech/FakeSpeechSynthesizerFactory.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/engine/audio/RiffWaveWriter.h"

namespace companion {

class FakeSpeechSynthesizerFactory::Synthesizer final : public SpeechSynthesizer {
public:
    explicit Synthesizer(std::shared_ptr<State> state) : state_(std::move(state)) {}
    ~Synthesizer() override {
        std::lock_guard lock(state_->mutex);
        ++state_->destroyed;
    }

    // The empty observer marks the synthesis as not streamed, which is what makes StreamNext
    // return false for it.
    Task<SpeechSynthesisResult> SpeakSsmlAsync(std::string ssml) override { return SpeakSsmlStreamingAsync(ssml, {}); }

    Task<SpeechSynthesisResult> SpeakSsmlStreamingAsync(std::string ssml, SynthesizedAudioObserver onAudio) override {
        TaskCompletionSource<SpeechSynthesisResult> completion;
        auto task = completion.GetTask();
        std::optional<SpeechSynthesisResult> automatic;
        {
            std::lock_guard lock(state_->mutex);
            state_->spoken.push_back(std::move(ssml));
            automatic = state_->automatic;
            // Recording and queueing share one lock, so a test woken by WaitForSpoken finds the
            // synthesis already held. The queue keeps a copy of the completion source, and
            // completing that copy finishes the task returned here.
            if (!automatic) state_->held.push_back({completion, std::move(onAudio)});
        }
        state_->changed.notify_all();
        // SetResult is enough here because this completion was not queued, so neither CompleteNext
        // nor a stop can get to it first.
        if (automatic) completion.SetResult(std::move(*automatic));
        return task;
    }

    Task<void> StopSpeakingAsync() override {
        std::deque<State::Held> cancelled;
        {
            std::lock_guard lock(state_->mutex);
            ++state_->stops;
            // Swapping under the lock takes the entries out in one step, so a concurrent
            // CompleteNext cannot pick one that is being cancelled. The queue is shared, so a stop
            // also cancels syntheses begun by the factory's other synthesizers. With stops
            // ignored, the local queue stays empty and the loop below does nothing.
            if (!state_->ignoreStops) cancelled.swap(state_->held);
        }
        state_->changed.notify_all();
        for (auto& held : cancelled) held.completion.TrySetResult(CanceledWith(CancellationReason::CancelledByUser));
        return Task<void>::FromResult();
    }

private:
    std::shared_ptr<State> state_;
};

FakeSpeechSynthesizerFactory::FakeSpeechSynthesizerFactory() : state_(std::make_shared<State>()) {}

std::unique_ptr<SpeechSynthesizer> FakeSpeechSynthesizerFactory::Create(const SpeechConfig& config) {
    std::lock_guard lock(state_->mutex);
    // A failing call throws before its configuration is recorded, so Configs and CreatedCount
    // cover successful creations only. After FailCreation("x", 2), two calls throw and the third
    // returns a synthesizer.
    if (state_->failuresLeft > 0) {
        --state_->failuresLeft;
        throw std::runtime_error(state_->failure);
    }
    state_->configs.push_back(config);
    return std::make_unique<Synthesizer>(state_);
}

void FakeSpeechSynthesizerFactory::FailCreation(std::string message, int count) {
    std::lock_guard lock(state_->mutex);
    state_->failure = std::move(message);
    state_->failuresLeft = count;
}

// Passing nullopt goes back to holding. Syntheses already held are left as they are; the setting
// is read when a synthesis starts.
void FakeSpeechSynthesizerFactory::SetAutomaticResult(std::optional<SpeechSynthesisResult> result) {
    std::lock_guard lock(state_->mutex);
    state_->automatic = std::move(result);
}

void FakeSpeechSynthesizerFactory::IgnoreStops(bool ignore) {
    std::lock_guard lock(state_->mutex);
    state_->ignoreStops = ignore;
}

std::vector<SpeechConfig> FakeSpeechSynthesizerFactory::Configs() const {
    std::lock_guard lock(state_->mutex);
    return state_->configs;
}

std::size_t FakeSpeechSynthesizerFactory::CreatedCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->configs.size();
}

std::size_t FakeSpeechSynthesizerFactory::DestroyedCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->destroyed;
}

std::vector<std::string> FakeSpeechSynthesizerFactory::SpokenSsml() const {
    std::lock_guard lock(state_->mutex);
    return state_->spoken;
}

std::size_t FakeSpeechSynthesizerFactory::StopCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->stops;
}

std::size_t FakeSpeechSynthesizerFactory::HeldCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->held.size();
}

bool FakeSpeechSynthesizerFactory::WaitForSpoken(std::size_t count, std::chrono::milliseconds bound) const {
    std::unique_lock lock(state_->mutex);
    // The count is the total spoken since the factory was made, over its synthesizers together,
    // not since this call. If it has already been reached, the wait returns true without blocking.
    return state_->changed.wait_for(lock, bound, [&] { return state_->spoken.size() >= count; });
}

bool FakeSpeechSynthesizerFactory::CompleteNext(SpeechSynthesisResult result) {
    std::optional<TaskCompletionSource<SpeechSynthesisResult>> next;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->held.empty()) return false;
        next.emplace(state_->held.front().completion);
        state_->held.pop_front();
    }
    // Also false when the popped synthesis had already been completed.
    return next->TrySetResult(std::move(result));
}

bool FakeSpeechSynthesizerFactory::StreamNext(const std::vector<std::int16_t>& samples, int sampleRate) {
    SynthesizedAudioObserver onAudio;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->held.empty()) return false;
        // The observer is copied and the entry stays at the front, so several blocks can be
        // streamed before CompleteNext ends the synthesis.
        onAudio = state_->held.front().onAudio;
    }
    if (!onAudio) return false;
    onAudio(SynthesizedAudioBlock{samples, 1, sampleRate});
    return true;
}

SpeechSynthesisResult FakeSpeechSynthesizerFactory::CompletedWithSeconds(double seconds, int sampleRate) {
    // Rounds to whole samples: 0.5 seconds at 8000 Hz gives 4000.
    const auto count = static_cast<std::size_t>(std::llround(seconds * sampleRate));
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A step of 0.05 radians is about 126 samples a cycle, near 64 Hz at the default rate. The
        // peak of 8000 stays well inside the 16-bit range.
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(0.05 * static_cast<double>(i)));
    }
    return CompletedWithBytes(RiffWaveWriter::Pcm16(samples, 1, sampleRate));
}

SpeechSynthesisResult FakeSpeechSynthesizerFactory::CompletedWithBytes(std::vector<std::uint8_t> bytes) {
    return SpeechSynthesisResult::Completed(std::move(bytes));
}

SpeechSynthesisResult FakeSpeechSynthesizerFactory::CanceledWith(CancellationReason reason, CancellationErrorCode code,
                                                                 std::string details) {
    return SpeechSynthesisResult::Canceled({reason, code, std::move(details)});
}

}  // namespace companion
