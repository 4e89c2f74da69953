// Text helpers on prompt-sized inputs, each beside a reference measured in the same run:
// composite formatting against snprintf building the same text, and the UTF-16 length and trim
// against a plain count of code point lead bytes (the least work any UTF-8 scan can do).

#include "platform/text/TextFormat.h"
#include "platform/text/Trim.h"
#include "platform/text/Utf16.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

const std::string& Description()
{
    static const std::string text = [] {
        std::string description;
        for (int i = 0; i < 30; ++i) {
            description += "Ești un companion prietenos și răbdător, vorbește natural și scurt. ";
        }
        return description + " Data curenta:{0}";
    }();
    return text;
}

void BM_TextFormatDescription(benchmark::State& state)
{
    const companion::DateTime date{2024, 3, 5, 9, 7, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(companion::TextFormat::Format(Description(), date));
    }
}
BENCHMARK(BM_TextFormatDescription);

void BM_TextFormatDescription_SnprintfReference(benchmark::State& state)
{
    // The same output built by snprintf from a prepared printf-style format.
    std::string format = Description();
    format.replace(format.find("{0}"), 3, "%d/%d/%d %02d:%02d");
    std::string out(format.size() + 64, '\0');
    for (auto _ : state) {
        const int written = std::snprintf(out.data(), out.size(), format.c_str(), 5, 3, 2024, 9, 7);
        benchmark::DoNotOptimize(std::string(out.data(), static_cast<std::size_t>(written)));
    }
}
BENCHMARK(BM_TextFormatDescription_SnprintfReference);

void BM_Utf16Length(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(companion::Utf16Length(Description()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Description().size()));
}
BENCHMARK(BM_Utf16Length);

void BM_Utf16Length_LeadByteCountReference(benchmark::State& state)
{
    const std::string& text = Description();
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf16Length_LeadByteCountReference);

void BM_TrimUnicodeView(benchmark::State& state)
{
    const std::string text = "\xC2\xA0  " + Description() + " \xE3\x80\x80";
    for (auto _ : state) {
        benchmark::DoNotOptimize(companion::TrimUnicodeView(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TrimUnicodeView);

} // namespace

BENCHMARK_MAIN();
