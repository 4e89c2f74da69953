// One frame of the desktop front-end and one idle engine frame, each beside a reference:
// - MainScreenDraw: layout and draw lists of the full main screen (avatar, bubble with size tags
//   and sprite, speak button) on a 540 x 960 view; MainScreenRaster adds SDL's software
//   rasterisation into memory; ClearOnly is the floor of any frame on that renderer (clear and
//   flush, nothing drawn). Goal: 2 ms for the drawn frame.
// - IdleEngineFrame: FrameLoop::Step of the app's whole scene, idle on the main screen, no drawing;
//   EmptySceneFrame is the loop's own cost on a scene with nothing in it. Goal: 20 us, and no
//   allocation per idle frame (allocs_per_frame counts operator new calls on the frame's thread).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>

#include "app/AppRuntime.h"
#include "app/CompanionScene.h"
#include "config/ConfigurationManager.h"
#include "desktop/DefaultPhoneLayout.h"
#include "desktop/SceneCanvas.h"
#include "headless/HeadlessSession.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/audio/LipSync.h"
#include "settings/DeploymentSettings.h"
#include "tests/desktop/TestWizardScene.h"
#include "wizard/BotConfigurationMenuController.h"

namespace {

std::atomic<long> allocations{0};
// Only the frame's own thread counts: the embedded backend and the worker pool allocate on theirs.
thread_local bool countAllocations = false;

}  // namespace

// GCC sees the malloc/free pair through inlining and would call it mismatched; it is not.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (countAllocations) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Offscreen {
    Offscreen() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        canvas.emplace(*renderer);
    }
    ~Offscreen() {
        canvas.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    std::optional<companion::SceneCanvas> canvas;
};

struct MainScreen {
    MainScreen() : pages(scene) {
        pages.Show(pages.mainScreen);
        companion::SceneObject& ava = scene.CreateObject("Ava");
        ava.AddComponent<companion::Animator>();
        ava.AddComponent<companion::LipSync>();
        scene.Load();
    }
    companion::Scene scene;
    companion::test::TestWizardScene pages;
};

void MainScreenDraw(benchmark::State& state) {
    MainScreen main;
    Offscreen out;
    double t = 0;
    for (auto _ : state) {
        out.canvas->BuildFrame(main.scene, 540, 960, nullptr, t += 1.0 / 60);
    }
}
BENCHMARK(MainScreenDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void MainScreenRaster(benchmark::State& state) {
    MainScreen main;
    Offscreen out;
    double t = 0;
    for (auto _ : state) {
        out.canvas->Render(main.scene, 540, 960, nullptr, t += 1.0 / 60);
        SDL_RenderFlush(out.renderer);
    }
}
BENCHMARK(MainScreenRaster)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void ClearOnly(benchmark::State& state) {
    Offscreen out;
    for (auto _ : state) {
        SDL_SetRenderDrawColor(out.renderer, 24, 26, 32, 255);
        SDL_RenderClear(out.renderer);
        SDL_RenderFlush(out.renderer);
    }
}
BENCHMARK(ClearOnly)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void IdleEngineFrame(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    companion::DeploymentSettings::Flags flags;
    const auto settings =
        companion::DeploymentSettings::Load(flags, [](const std::string&) { return std::optional<std::string>(); });
    const std::string data = "/tmp/companion-bench-" + std::to_string(::getpid());
    {
        companion::AppRuntime runtime({settings, data, companion::HeadlessSession::ReadProfile(COMPANION_PROFILE)});
        companion::DefaultPhoneLayout::AddMissing(runtime.GetScene());
        auto& components = runtime.Components();
        if (!runtime.StepUntil(
                [&] {
                    return !components.Wizard->IsMenuVisible() &&
                           components.Configuration->PlayerBotConfiguration() != nullptr;
                },
                std::chrono::seconds(30))) {
            state.SkipWithError("the app did not start");
        }
        // Settle: the start-up's last work and the avatar's first states.
        for (int i = 0; i < 120; ++i) runtime.Step();
        const long before = allocations.load();
        long frames = 0;
        countAllocations = true;
        for (auto _ : state) {
            runtime.Loop().Step();
            ++frames;
        }
        countAllocations = false;
        state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations.load() - before) /
                                                                static_cast<double>(std::max(1L, frames)));
        runtime.Quit();
    }
    std::filesystem::remove_all(data);
}
BENCHMARK(IdleEngineFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void EmptySceneFrame(benchmark::State& state) {
    companion::ManualClock clock;
    companion::Scene scene;
    companion::FrameLoop loop(scene, clock);
    for (auto _ : state) {
        clock.Advance(std::chrono::milliseconds(16));
        loop.Step();
    }
}
BENCHMARK(EmptySceneFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
