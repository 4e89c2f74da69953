// The sample conversion of the microphone's physics step (float samples to 16-bit little-endian
// PCM) over one physics step's worth of audio (20 ms at 16 kHz) and over 30 s, each beside a memcpy
// of the same output bytes: the physical limit of producing them.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "speech/SpeechToText.h"

namespace {

using companion::SpeechToText;

constexpr std::size_t kPhysicsStepSamples = 16000 / 50;
constexpr std::size_t kThirtySecondsSamples = 16000 * 30;

std::vector<float> Speechlike(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = 0.6f * std::sin(static_cast<float>(i) * 0.031f) + 0.3f * std::sin(static_cast<float>(i) * 0.17f);
    }
    return samples;
}

void BM_ConvertToInt16(benchmark::State& state) {
    const auto samples = Speechlike(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        SpeechToText::ConvertAudioClipDataToInt16ByteArray(samples, bytes);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_ConvertToInt16)->Arg(kPhysicsStepSamples)->Arg(kThirtySecondsSamples);

void BM_ConvertToInt16_MemcpyReference(benchmark::State& state) {
    const std::vector<std::uint8_t> source(static_cast<std::size_t>(state.range(0)) * 2, 0x5A);
    std::vector<std::uint8_t> bytes(source.size());
    for (auto _ : state) {
        std::memcpy(bytes.data(), source.data(), source.size());
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_ConvertToInt16_MemcpyReference)->Arg(kPhysicsStepSamples)->Arg(kThirtySecondsSamples);

}  // namespace

BENCHMARK_MAIN();
