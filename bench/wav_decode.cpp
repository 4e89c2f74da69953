// Decoding one synthesized line: 30 seconds of 16-bit mono speech at the local synthesizer's rate.
// Beside it: memcpy of the same bytes (the physical limit of touching them) and libsndfile decoding
// the same file from memory to floats (a peer). The decoder's goal: at least as fast as libsndfile
// and within 3x of memcpy.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

#include "speech/WavUtility.h"

namespace {

constexpr int SampleRate = 22050;
constexpr int Seconds = 30;

void PutInt32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}
void PutUInt16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A PCM file of a gliding tone with a little noise, so no stage can shortcut over constant data.
const std::vector<std::uint8_t>& SpeechFile() {
    static const std::vector<std::uint8_t> file = [] {
        const std::uint32_t samples = SampleRate * Seconds;
        std::vector<std::uint8_t> out;
        out.insert(out.end(), {'R', 'I', 'F', 'F'});
        PutInt32(out, 36 + samples * 2);
        out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        PutInt32(out, 16);
        PutUInt16(out, 1);
        PutUInt16(out, 1);
        PutInt32(out, SampleRate);
        PutInt32(out, SampleRate * 2);
        PutUInt16(out, 2);
        PutUInt16(out, 16);
        out.insert(out.end(), {'d', 'a', 't', 'a'});
        PutInt32(out, samples * 2);
        std::uint32_t noise = 12345;
        for (std::uint32_t i = 0; i < samples; ++i) {
            noise = noise * 1664525u + 1013904223u;
            const double t = static_cast<double>(i) / SampleRate;
            const double value = 20000.0 * std::sin(2.0 * 3.14159265358979 * (200.0 + 20.0 * t) * t) +
                                 static_cast<double>(noise >> 20) - 2048.0;
            PutUInt16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
        }
        return out;
    }();
    return file;
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SpeechFile().size()));
}

void WavUtilityToAudioClipData(benchmark::State& state) {
    const auto& file = SpeechFile();
    for (auto _ : state) {
        auto clip = companion::WavUtility::ToAudioClipData(file, "wav");
        benchmark::DoNotOptimize(clip.data.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}
BENCHMARK(WavUtilityToAudioClipData)->Unit(benchmark::kMicrosecond);

// The limit: copying the file's bytes once into a buffer that already exists.
void MemcpyOfTheSameBytes(benchmark::State& state) {
    const auto& file = SpeechFile();
    std::vector<std::uint8_t> copy(file.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}
BENCHMARK(MemcpyOfTheSameBytes)->Unit(benchmark::kMicrosecond);

// The peer: libsndfile reading the same bytes from memory into floats. Like the decoder, it
// allocates the output for every line.
struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : Length(user);
    file->position = base + offset;
    return file->position;
}
sf_count_t Read(void* destination, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t left = Length(user) - file->position;
    const sf_count_t n = count < left ? count : left;
    if (n <= 0) return 0;
    std::memcpy(destination, file->bytes.data() + file->position, static_cast<std::size_t>(n));
    file->position += n;
    return n;
}
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

void LibsndfileReadFloat(benchmark::State& state) {
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    for (auto _ : state) {
        MemoryFile memory{SpeechFile()};
        SF_INFO info{};
        SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &memory);
        if (sound == nullptr) throw std::runtime_error(sf_strerror(nullptr));
        std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
        sf_read_float(sound, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(sound);
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}
BENCHMARK(LibsndfileReadFloat)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
