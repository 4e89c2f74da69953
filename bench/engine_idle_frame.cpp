// The idle frame of the whole app: FrameLoop::Step over the scene the composition root builds
// (wizard, scripted lines, shell, avatar and its motion, speech, conversation), idle on the main
// screen after the start-up, beside the same loop over an empty scene. Both are paced alike: a
// manual clock moves 1/60 s per frame, so each frame owes the physics steps a 60 Hz display would
// give it, and the routines and timers see the same time pass. The difference is the idle frame's
// own cost (goal: 5 us). allocs_per_frame counts operator new calls on the frame's thread (goal:
// none), allocating_frames the frames that made any (the idle companion's scripted lines). COMPANION_TRACE_ALLOCATIONS=N prints the stacks of the first N allocations of the idle
// frames, to find them.
#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "app/AppRuntime.h"
#include "app/CompanionScene.h"
#include "config/ConfigurationManager.h"
#include "headless/HeadlessSession.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "settings/DeploymentSettings.h"
#include "wizard/BotConfigurationMenuController.h"

namespace {

std::atomic<long> allocations{0};
// Only the frame's own thread counts: the embedded backend and the worker pool allocate on theirs.
thread_local bool countAllocations = false;
long traceLeft = 0;

void Trace() {
    countAllocations = false;
    void* frames[24];
    const int depth = backtrace(frames, 24);
    static const char line[] = "---- allocation in an idle frame\n";
    (void)!write(2, line, sizeof line - 1);
    backtrace_symbols_fd(frames, depth, 2);
    countAllocations = true;
}

constexpr std::chrono::nanoseconds kFrame{16'666'667};

}  // namespace

// GCC sees the malloc/free pair through inlining and would call it mismatched; it is not.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (countAllocations) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        if (traceLeft > 0) {
            --traceLeft;
            Trace();
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void IdleAppFrame(benchmark::State& state) {
    companion::DeploymentSettings::Flags flags;
    const auto settings =
        companion::DeploymentSettings::Load(flags, [](const std::string&) { return std::optional<std::string>(); });
    const std::string data = "/tmp/companion-idle-bench-" + std::to_string(::getpid());
    {
        companion::AppRuntime runtime({settings, data, companion::HeadlessSession::ReadProfile(COMPANION_PROFILE)});
        auto& components = runtime.Components();
        if (!runtime.StepUntil(
                [&] {
                    return !components.Wizard->IsMenuVisible() &&
                           components.Configuration->PlayerBotConfiguration() != nullptr;
                },
                std::chrono::seconds(30))) {
            state.SkipWithError("the app did not start");
        }
        // Settle: the greeting and the start-up's last work, in real time.
        for (int i = 0; i < 300; ++i) runtime.Step();
        // From here the scene's time follows a manual clock, one display frame per step.
        companion::ManualClock clock;
        companion::FrameLoop loop(runtime.GetScene(), clock);
        for (int i = 0; i < 600; ++i) {
            clock.Advance(kFrame);
            loop.Step();
        }
        if (const char* trace = std::getenv("COMPANION_TRACE_ALLOCATIONS")) traceLeft = std::atol(trace);
        const long before = allocations.load();
        long frames = 0;
        long allocating = 0;
        countAllocations = true;
        for (auto _ : state) {
            const long at = allocations.load(std::memory_order_relaxed);
            clock.Advance(kFrame);
            loop.Step();
            ++frames;
            if (allocations.load(std::memory_order_relaxed) != at) ++allocating;
        }
        countAllocations = false;
        state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations.load() - before) /
                                                                static_cast<double>(std::max(1L, frames)));
        // Frames that did work: the companion's scripted "are you still there" lines come after
        // a while without a turn and allocate as any spoken line does.
        state.counters["allocating_frames"] = benchmark::Counter(static_cast<double>(allocating));
        state.counters["frames"] = benchmark::Counter(static_cast<double>(frames));
        runtime.Quit();
    }
    std::filesystem::remove_all(data);
}
BENCHMARK(IdleAppFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void EmptySceneFrame(benchmark::State& state) {
    companion::ManualClock clock;
    companion::Scene scene;
    companion::FrameLoop loop(scene, clock);
    const long before = allocations.load();
    long frames = 0;
    countAllocations = true;
    for (auto _ : state) {
        clock.Advance(kFrame);
        loop.Step();
        ++frames;
    }
    countAllocations = false;
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations.load() - before) /
                                                            static_cast<double>(std::max(1L, frames)));
}
BENCHMARK(EmptySceneFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
