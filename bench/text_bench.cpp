// Text helpers on prompt-sized inputs, each beside a reference measured in the same run:
// composite formatting against snprintf building the same text, and the UTF-16 length and trim
// against a plain count of code point lead bytes (the least work any UTF-8 scan can do).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/text/TextFormat.h"
#include "platform/text/Trim.h"
#include "platform/text/Utf16.h"

namespace {

const std::string& Description() {
    static const std::string text = [] {
        std::string description;
        for (int i = 0; i < 30; ++i) {
            description += "Ești un companion prietenos și răbdător, vorbește natural și scurt. ";
        }
        return description + " Data curenta:{0}";
    }();
    return text;
}

void BM_TextFormatDescription(benchmark::State& state) {
    const companion::DateTime date{2024, 3, 5, 9, 7, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(companion::TextFormat::Format(Description(), date));
    }
}
BENCHMARK(BM_TextFormatDescription);

void BM_TextFormatDescription_SnprintfReference(benchmark::State& state) {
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

void BM_Utf16Length(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(companion::Utf16Length(Description()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Description().size()));
}
BENCHMARK(BM_Utf16Length);

void BM_Utf16Length_LeadByteCountReference(benchmark::State& state) {
    const std::string& text = Description();
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::count_if(text.begin(), text.end(),
                                               [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf16Length_LeadByteCountReference);

// A trim reads the white space at both ends and the character that stops each scan, not the
// text between: only those bytes are credited.
std::int64_t TrimReadBytes(const std::string& text) {
    const std::string_view kept = companion::TrimUnicodeView(text);
    if (kept.empty()) return static_cast<std::int64_t>(text.size());
    const auto codePointLength = [](unsigned char lead) -> std::size_t {
        return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    };
    std::size_t lastStart = kept.size() - 1;
    while (lastStart > 0 && (static_cast<unsigned char>(kept[lastStart]) & 0xC0) == 0x80) --lastStart;
    const std::size_t ends =
        codePointLength(static_cast<unsigned char>(kept.front())) + (lastStart == 0 ? 0 : kept.size() - lastStart);
    return static_cast<std::int64_t>(text.size() - kept.size() + std::min(ends, kept.size()));
}

void BM_TrimUnicodeView(benchmark::State& state) {
    const std::string text = "\xC2\xA0  " + Description() + " \xE3\x80\x80";
    for (auto _ : state) {
        benchmark::DoNotOptimize(companion::TrimUnicodeView(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TrimReadBytes(text)));
}
BENCHMARK(BM_TrimUnicodeView);

// The same scans without Unicode: bytes of ASCII white space, the least a trim can do.
void BM_TrimUnicodeView_AsciiFindReference(benchmark::State& state) {
    const std::string text = "\t  " + Description() + " \n";
    for (auto _ : state) {
        const std::string_view view(text);
        const auto first = view.find_first_not_of(" \t\n\r");
        const auto last = view.find_last_not_of(" \t\n\r");
        benchmark::DoNotOptimize(first == std::string_view::npos ? std::string_view()
                                                                 : view.substr(first, last - first + 1));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TrimReadBytes(text)));
}
BENCHMARK(BM_TrimUnicodeView_AsciiFindReference);

}  // namespace

BENCHMARK_MAIN();
