// The lip-sync level callback runs for every analysis step of the avatar's lip-sync while the
// companion speaks; it must allocate nothing. Each benchmark counts heap allocations per call with
// a counting operator new, beside a reference analysis that copies its buffer (one allocation per
// call), which shows that the counter sees allocations.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <span>
#include <vector>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/audio/LipSync.h"
#include "speech/CustomAudioAnalysisPlugin.h"

namespace {

std::atomic<long long> allocations{0};

}  // namespace

// Kept out of line so the compiler pairs them as the replaceable allocation functions they are.
[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

std::vector<float> Speech(std::size_t samples) {
    std::vector<float> buffer(samples);
    for (std::size_t i = 0; i < samples; ++i) buffer[i] = static_cast<float>((i * 7919) % 2001) / 1000.0f - 1.0f;
    return buffer;
}

void ReportAllocations(benchmark::State& state, long long before) {
    state.counters["allocations_per_call"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

void CalcSimpleMaxPeakValue(benchmark::State& state) {
    const auto buffer = Speech(2048);
    const long long before = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(companion::CustomAudioAnalysisPlugin::CalcSimpleMaxPeakValue(2, buffer));
    }
    ReportAllocations(state, before);
}
BENCHMARK(CalcSimpleMaxPeakValue);

// The reference: the same peak from a copy of the buffer.
void CopyingPeakReference(benchmark::State& state) {
    const auto buffer = Speech(2048);
    const long long before = allocations.load();
    for (auto _ : state) {
        const std::vector<float> copy(buffer.begin(), buffer.end());
        benchmark::DoNotOptimize(companion::CustomAudioAnalysisPlugin::CalcSimpleMaxPeakValue(2, copy));
    }
    ReportAllocations(state, before);
}
BENCHMARK(CopyingPeakReference);

// The lip-sync's own analysis step with the app's callback: sampling the playing voice source and
// calling the callback through its std::function.
class SteppedLipSync : public companion::LipSync {
public:
    using LipSync::LateUpdate;
};

void LipSyncAnalysisStep(benchmark::State& state) {
    companion::ManualClock clock;
    companion::Scene scene;
    companion::FrameLoop loop(scene, clock);
    companion::SceneObject& avatar = scene.CreateObject("Avatar");
    auto& voice = avatar.AddComponent<companion::AudioSource>();
    auto& lipSync = avatar.AddComponent<SteppedLipSync>();
    lipSync.audioSource = &voice;
    lipSync.audioAnalyzer = &companion::CustomAudioAnalysisPlugin::CalcSimpleMaxPeakValue;
    const auto samples = Speech(22050 * 10);
    auto clip = companion::AudioClip::Create("wav", static_cast<int>(samples.size()), 1, 22050);
    clip->SetData(samples, 0);
    voice.clip = clip;
    loop.Step();
    voice.Play();
    clock.Advance(std::chrono::seconds(1));
    loop.Step();

    const long long before = allocations.load();
    for (auto _ : state) {
        lipSync.LateUpdate();
        benchmark::DoNotOptimize(lipSync.Level());
    }
    ReportAllocations(state, before);
}
BENCHMARK(LipSyncAnalysisStep);

}  // namespace

BENCHMARK_MAIN();
