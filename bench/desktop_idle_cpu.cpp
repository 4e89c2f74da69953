// The desktop window at rest on the main screen against a bare SDL window, in one run, on a
// display (tests/desktop/with-xvfb.sh gives one):
//   desktop_idle_cpu [rounds, default 5] [seconds per round, default 8]
// The bare window is what any SDL program costs: the same window and renderer as the app's
// (accelerated with vsync, SDL's software renderer where there is no GPU), cleared and presented
// every frame with the same 16 ms floor. The app is the whole program idle on the main screen
// after its start-up (the avatar breathing and blinking, nothing pressed). CPU is the process's
// (getrusage) per second of wall time, in percent of a core; the bare rounds are split before and
// after the app's so that drift falls on both. Prints each side's median and range, their ratio,
// and how many frames the app drew and skipped. Without a display it says so and measures nothing;
// given Google Benchmark's arguments (CI's brief pass over every benchmark) it runs one short round.
#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/CompanionScene.h"
#include "config/ConfigurationManager.h"
#include "desktop/DesktopApp.h"
#include "desktop/DesktopWindow.h"
#include "headless/HeadlessSession.h"
#include "settings/DeploymentSettings.h"
#include "wizard/BotConfigurationMenuController.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Window {
    Clock::time_point wall;
    double cpu;
    static Window Now() { return {Clock::now(), CpuSeconds()}; }
    double PercentSince(const Window& start) const {
        return 100.0 * (cpu - start.cpu) / std::chrono::duration<double>(wall - start.wall).count();
    }
};

std::vector<double> BareWindow(int rounds, double seconds) {
    std::vector<double> percent;
    if (rounds <= 0) return percent;
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, 0);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC);
    for (int round = 0; round < rounds; ++round) {
        const Window start = Window::Now();
        auto last = Clock::now();
        while (Clock::now() - start.wall < std::chrono::duration<double>(seconds)) {
            SDL_Event event;
            while (SDL_PollEvent(&event) != 0) {}
            SDL_SetRenderDrawColor(renderer, 140, 190, 235, 255);
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
            const auto floor = last + std::chrono::microseconds(16'000);
            if (Clock::now() < floor) std::this_thread::sleep_until(floor);
            last = Clock::now();
        }
        percent.push_back(Window::Now().PercentSince(start));
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return percent;
}

void Report(const char* name, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-22s median %6.2f %% of a core  range [%.2f, %.2f] over %zu rounds\n", name,
                values[values.size() / 2], values.front(), values.back(), values.size());
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const bool brief = argc > 1 && std::string(argv[1]).rfind("--benchmark_", 0) == 0;
    const int rounds = brief ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double seconds = brief ? 0.5 : argc > 2 ? std::atof(argv[2]) : 8.0;
    if (!companion::DesktopDisplayPresent()) {
        std::fprintf(stderr, "desktop_idle_cpu: no display; run it under tests/desktop/with-xvfb.sh\n");
        return 0;
    }
    if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::vector<double> bare = BareWindow((rounds + 1) / 2, seconds);

    companion::DeploymentSettings::Flags flags;
    const auto settings =
        companion::DeploymentSettings::Load(flags, [](const std::string&) { return std::optional<std::string>(); });
    const std::string data = "/tmp/companion-idle-cpu-" + std::to_string(::getpid());
    companion::AppRuntime::Options options{settings, data, companion::HeadlessSession::ReadProfile(COMPANION_PROFILE)};
    std::vector<double> app;
    std::optional<Clock::time_point> settledFrom;
    Window start{};
    std::uint64_t drawnAtStart = 0, skippedAtStart = 0, drawn = 0, skipped = 0;
    companion::DesktopRunOptions run;
    run.afterFrame = [&](companion::DesktopSession& session) {
        auto& components = session.runtime.Components();
        const auto now = Clock::now();
        if (!settledFrom) {
            if (!components.Wizard->IsMenuVisible() && components.Configuration->PlayerBotConfiguration() != nullptr)
                settledFrom = now;
            return true;
        }
        // The greeting is spoken and the start-up's last work done.
        if (now - *settledFrom < std::chrono::seconds(brief ? 1 : 8)) return true;
        if (start.cpu == 0.0) {
            start = Window::Now();
            drawnAtStart = session.window.Redraws().Drawn();
            skippedAtStart = session.window.Redraws().Skipped();
            return true;
        }
        if (now - start.wall < std::chrono::duration<double>(seconds)) return true;
        app.push_back(Window::Now().PercentSince(start));
        drawn += session.window.Redraws().Drawn() - drawnAtStart;
        skipped += session.window.Redraws().Skipped() - skippedAtStart;
        start = Window::Now();
        drawnAtStart = session.window.Redraws().Drawn();
        skippedAtStart = session.window.Redraws().Skipped();
        return static_cast<int>(app.size()) < rounds;
    };
    const int status = companion::RunDesktopApp(options, run);
    std::filesystem::remove_all(data);
    if (status != 0 || app.empty()) {
        std::fprintf(stderr, "desktop_idle_cpu: the app did not run on this display\n");
        return status != 0 ? status : 1;
    }

    const std::vector<double> after = BareWindow(rounds / 2, seconds);
    bare.insert(bare.end(), after.begin(), after.end());
    Report("bare SDL window", bare);
    Report("idle main screen", app);
    std::printf("ratio of medians: %.2f (goal: at most 1.5)\n", Median(app) / Median(bare));
    std::printf("app frames drawn %llu, skipped %llu (%.1f drawn a second)\n", static_cast<unsigned long long>(drawn),
                static_cast<unsigned long long>(skipped), static_cast<double>(drawn) / (seconds * rounds));
    return 0;
}
