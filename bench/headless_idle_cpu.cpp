// The headless app at rest, in real time: the process's CPU time per paced frame (AppRuntime::Step
// at 60 a second, sleeping between frames) idle on the main screen, beside an empty 60 Hz loop
// paced the same way (a frame loop over an empty scene, the same wait for the next frame). Rounds
// alternate between the two so that the machine's drift falls on both; each prints its median
// and range over the rounds, and their ratio. CPU is the whole process's (getrusage), so the
// app's threads (the embedded backend, the engines' workers, timers) count too.
//   headless_idle_cpu [rounds, default 5] [seconds per round, default 5]
// Given Google Benchmark's arguments (CI's brief pass over every benchmark) it runs one short round.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/AppRuntime.h"
#include "app/CompanionScene.h"
#include "config/ConfigurationManager.h"
#include "headless/HeadlessSession.h"
#include "platform/async/MainThread.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SteadyClock.h"
#include "settings/DeploymentSettings.h"
#include "wizard/BotConfigurationMenuController.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Cost {
    double process = 0.0;  // microseconds per frame
    double thread = 0.0;   // of the frames' own thread
};

// CPU microseconds per frame of `step` run for `seconds`.
template <typename Step>
Cost PerFrame(double seconds, Step step) {
    const double cpu = CpuSeconds();
    const double own = CpuSeconds(RUSAGE_THREAD);
    const auto until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    long frames = 0;
    while (Clock::now() < until) {
        step();
        ++frames;
    }
    const double count = static_cast<double>(std::max(1L, frames));
    return {(CpuSeconds() - cpu) * 1e6 / count, (CpuSeconds(RUSAGE_THREAD) - own) * 1e6 / count};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char* name, const std::vector<Cost>& costs) {
    std::vector<double> process, thread;
    for (const Cost& cost : costs) process.push_back(cost.process), thread.push_back(cost.thread);
    std::printf("%-18s process median %6.1f us/frame range [%.1f, %.1f]; its own thread median %6.1f over %zu rounds\n",
                name, Median(process), *std::min_element(process.begin(), process.end()),
                *std::max_element(process.begin(), process.end()), Median(thread), costs.size());
}

}  // namespace

int main(int argc, char** argv) {
    const bool brief = argc > 1 && std::string(argv[1]).rfind("--benchmark_", 0) == 0;
    const int rounds = brief ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double seconds = brief ? 0.5 : argc > 2 ? std::atof(argv[2]) : 5.0;
    companion::DeploymentSettings::Flags flags;
    const auto settings =
        companion::DeploymentSettings::Load(flags, [](const std::string&) { return std::optional<std::string>(); });
    const std::string data = "/tmp/companion-headless-idle-" + std::to_string(::getpid());
    std::vector<Cost> app, empty;
    {
        companion::AppRuntime runtime({settings, data, companion::HeadlessSession::ReadProfile(COMPANION_PROFILE)});
        auto& components = runtime.Components();
        if (!runtime.StepUntil(
                [&] {
                    return !components.Wizard->IsMenuVisible() &&
                           components.Configuration->PlayerBotConfiguration() != nullptr;
                },
                std::chrono::seconds(30))) {
            std::fprintf(stderr, "headless_idle_cpu: the app did not start\n");
            return 1;
        }
        // The greeting and the start-up's last work.
        for (int i = 0; i < 600; ++i) runtime.Step();

        // The empty loop, paced as AppRuntime paces its frames.
        companion::SteadyClock clock;
        companion::Scene scene;
        companion::FrameLoop loop(scene, clock);
        auto next = Clock::now();
        const auto emptyStep = [&] {
            loop.Step();
            next += std::chrono::nanoseconds(16'666'667);
            if (next < Clock::now()) next = Clock::now();
            companion::MainThread::WaitForWork(next);
        };
        for (int round = 0; round < rounds; ++round) {
            app.push_back(PerFrame(seconds, [&] { runtime.Step(); }));
            next = Clock::now();
            empty.push_back(PerFrame(seconds, emptyStep));
        }
        runtime.Quit();
    }
    std::filesystem::remove_all(data);
    Report("idle app frame", app);
    Report("empty 60 Hz loop", empty);
    const auto median = [](const std::vector<Cost>& costs) {
        std::vector<double> process;
        for (const Cost& cost : costs) process.push_back(cost.process);
        return Median(process);
    };
    std::printf("ratio of the process medians: %.2f (goal: at most 1.5)\n", median(app) / median(empty));
    return 0;
}
