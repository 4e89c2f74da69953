// The microphone's physics step of SpeechToText, driven on the component itself with the test
// doubles of the recognizer and the microphone, counting heap allocations per step:
// - a step with nothing new recorded, which must allocate nothing;
// - beside it, the reference of a step that sends one physics step's worth (20 ms) of new samples
//   into the push stream, whose growth is the only allocation the step may make.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/log/Log.h"
#include "speech/SpeechToText.h"
#include "tests/doubles/recognition/FakeMicrophone.h"
#include "tests/doubles/recognition/FakeMicrophonePermission.h"
#include "tests/doubles/recognition/FakeSpeechRecognizerFactory.h"
#include "tests/speech/RecognitionScene.h"

namespace {

std::atomic<long long> allocations{0};

}  // namespace

// The counting replacements of the global allocation functions: malloc and free underneath.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

using namespace companion;

// Reaches the protected physics step, as the engine's fixed step would.
struct PhysicsStep : SpeechToText {
    static void Run(SpeechToText& component) { (component.*(&PhysicsStep::FixedUpdate))(); }
};

// A scene in which a press is being recognised.
struct Pressed {
    Pressed() {
        permission.SetGranted(true);
        world = std::make_unique<test::RecognitionScene>(recognizers, microphone, permission);
        world->DeliverConfiguration();
        world->buttonPressed = true;
        auto started = world->speechToText->StartSpeechRecognitionAsync();
        recognizers.WaitIdle();
    }
    LogCapture quiet;
    FakeSpeechRecognizerFactory recognizers;
    FakeMicrophone microphone;
    FakeMicrophonePermission permission;
    std::unique_ptr<test::RecognitionScene> world;
};

void BM_PhysicsStepNothingNew(benchmark::State& state) {
    Pressed pressed;
    SpeechToText& component = *pressed.world->speechToText;
    pressed.microphone.Record(std::vector<float>(320, 0.1f));
    PhysicsStep::Run(component);
    const long long before = allocations.load();
    for (auto _ : state) PhysicsStep::Run(component);
    state.counters["allocations_per_step"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStepNothingNew);

// 20 ms recorded, the step that sends it and the recognizer's read of it, timed together: pausing
// the timers per iteration would cost more than the step itself. The step's own share is this
// less BM_RecordAndReadOnly, which does the same recording and reading without the step.
void BM_PhysicsStepNothingNew_TwentyMillisecondsNewReference(benchmark::State& state) {
    Pressed pressed;
    SpeechToText& component = *pressed.world->speechToText;
    auto& stream = *pressed.recognizers.Latest()->Stream();
    const std::vector<float> recorded(320, 0.1f);
    std::vector<std::uint8_t> sink(stream.BufferedBytes() + 640 * 64);
    long long counted = 0;
    for (auto _ : state) {
        pressed.microphone.Record(recorded);
        const long long before = allocations.load();
        PhysicsStep::Run(component);
        counted += allocations.load() - before;
        stream.ReadAvailable(sink);
    }
    state.counters["allocations_per_step"] =
        benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStepNothingNew_TwentyMillisecondsNewReference);

void BM_RecordAndReadOnly(benchmark::State& state) {
    Pressed pressed;
    auto& stream = *pressed.recognizers.Latest()->Stream();
    const std::vector<float> recorded(320, 0.1f);
    const std::vector<std::uint8_t> pcm(640, 0);
    std::vector<std::uint8_t> sink(stream.BufferedBytes() + 640 * 64);
    for (auto _ : state) {
        pressed.microphone.Record(recorded);
        // What the step would have written, so the read has the same work.
        stream.Write(pcm);
        stream.ReadAvailable(sink);
    }
}
BENCHMARK(BM_RecordAndReadOnly);

}  // namespace

BENCHMARK_MAIN();
