// The desktop window left idle on the main screen, its resident memory sampled: run it on a display
// (tests/desktop/with-xvfb.sh gives one) as
//   desktop_idle_rss [minutes, default 30] [seconds between samples, default 30]
// It prints one line per sample (minutes, RSS in KiB) and the growth from the first sample after
// the start-up to the last. Not a Google Benchmark: it is a long soak, meant to be run by hand.
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "desktop/DesktopApp.h"
#include "headless/HeadlessSession.h"
#include "settings/DeploymentSettings.h"

namespace {

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 30.0;
    const double every = argc > 2 ? std::atof(argv[2]) : 30.0;
    if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
    companion::DeploymentSettings::Flags flags;
    const auto settings =
        companion::DeploymentSettings::Load(flags, [](const std::string&) { return std::optional<std::string>(); });
    const std::string data = "/tmp/companion-idle-rss-" + std::to_string(::getpid());
    companion::AppRuntime::Options options{settings, data, companion::HeadlessSession::ReadProfile(COMPANION_PROFILE)};
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto next = start;
    std::vector<long> samples;
    long frames = 0;
    companion::DesktopRunOptions run;
    run.afterFrame = [&](companion::DesktopSession&) {
        ++frames;
        const auto now = Clock::now();
        if (now >= next) {
            const double at = std::chrono::duration<double>(now - start).count() / 60.0;
            samples.push_back(ResidentKiB());
            std::printf("%8.2f min  %8ld KiB  %ld frames\n", at, samples.back(), frames);
            std::fflush(stdout);
            next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(every));
        }
        return now - start < std::chrono::duration<double>(minutes * 60.0);
    };
    const int status = companion::RunDesktopApp(options, run);
    if (samples.size() >= 3) {
        // The first sample is taken before the start-up has settled; growth counts from the second.
        std::printf("RSS growth from %ld KiB to %ld KiB: %+ld KiB over %.1f min\n", samples[1], samples.back(),
                    samples.back() - samples[1], minutes);
    }
    std::filesystem::remove_all(data);
    return status;
}
