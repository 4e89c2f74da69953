#pragma once
// Points SDL's disk audio driver at files of the test's own folder for as long as it lives: capture
// reads `in` (raw 32-bit float samples), playback writes `out`, both in real time as a sound card.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace companion::test {

class DiskAudio {
public:
    DiskAudio(const std::filesystem::path& in, const std::filesystem::path& out) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    }
    ~DiskAudio() {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILEIN");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }
    // The driver waits this long before each period it reads or writes (by default, a period's
    // length of time).
    static void SetPeriodDelay(int milliseconds) {
        setenv("SDL_DISKAUDIODELAY", std::to_string(milliseconds).c_str(), 1);
    }
    DiskAudio(const DiskAudio&) = delete;
    DiskAudio& operator=(const DiskAudio&) = delete;

    static void WriteRaw(const std::filesystem::path& path, std::span<const float> samples) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()), samples.size_bytes());
    }
    static std::vector<float> ReadRaw(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<float> samples;
        float sample = 0.0f;
        while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
        return samples;
    }
};

}  // namespace companion::test
