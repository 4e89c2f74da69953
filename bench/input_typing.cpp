// Typing a long text into a name field of the wizard (an InputField with the helper that keeps the
// typed text on cancel), one character at a time as a keyboard or a ui-script sends them, beside
// appending the same characters to a std::string (the least any typing can cost). Typing through
// AppendTextFromUser should grow with the text like the reference (linear); replacing the whole
// text at each key (SetTextFromUser(text + key), the way callers typed before) grows with its
// square, which is why it is measured at the smaller sizes only. Run with repetitions for the
// median and spread, e.g. --benchmark_repetitions=5 (set below).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/InputField.h"
#include "wizard/InputFiledSaveTextOnCloseKeyboard.h"

namespace {

using companion::InputField;
using companion::KeyboardStatus;

// A name field as the wizard builds it, its keyboard open.
class NameField {
public:
    NameField() {
        auto& object = scene_.CreateObject("Input");
        field_ = &object.AddComponent<InputField>();
        object.AddComponent<companion::InputFiledSaveTextOnCloseKeyboard>();
        clock_.Advance(std::chrono::milliseconds(20));
        loop_.Step();  // the helper subscribes when it starts
        field_->SetKeyboardStatus(KeyboardStatus::Visible);
    }
    InputField& Field() { return *field_; }

private:
    companion::ManualClock clock_;
    companion::Scene scene_;
    companion::FrameLoop loop_{scene_, clock_};
    InputField* field_ = nullptr;
};

// Letters with a two-byte character now and then, as a name in Romanian has.
std::string Keys(std::size_t bytes) {
    std::string keys;
    keys.reserve(bytes);
    while (keys.size() < bytes) keys += (keys.size() % 16 == 0) ? "\xC8\x99" : "a";
    return keys;
}

std::size_t KeyLength(const std::string& keys, std::size_t at) { return keys[at] == 'a' ? 1 : 2; }

void BM_TypeIntoNameField(benchmark::State& state) {
    const std::string keys = Keys(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto field = std::make_unique<NameField>();
        state.ResumeTiming();
        for (std::size_t at = 0; at < keys.size();) {
            const std::size_t length = KeyLength(keys, at);
            field->Field().AppendTextFromUser(std::string_view(keys).substr(at, length));
            at += length;
        }
        benchmark::DoNotOptimize(field->Field().text.data());
        // The scene goes outside the measured part.
        state.PauseTiming();
        field.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(BM_TypeIntoNameField)
    ->Arg(128 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_TypeIntoNameField_ReplacingTheWholeTextPerKey(benchmark::State& state) {
    const std::string keys = Keys(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto field = std::make_unique<NameField>();
        state.ResumeTiming();
        for (std::size_t at = 0; at < keys.size();) {
            const std::size_t length = KeyLength(keys, at);
            field->Field().SetTextFromUser(field->Field().text + keys.substr(at, length));
            at += length;
        }
        benchmark::DoNotOptimize(field->Field().text.data());
        state.PauseTiming();
        field.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(BM_TypeIntoNameField_ReplacingTheWholeTextPerKey)
    ->Arg(32 << 10)
    ->Arg(128 << 10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_TypeIntoNameField_StringAppendReference(benchmark::State& state) {
    const std::string keys = Keys(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string text;
        for (std::size_t at = 0; at < keys.size();) {
            const std::size_t length = KeyLength(keys, at);
            text.append(keys, at, length);
            at += length;
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(BM_TypeIntoNameField_StringAppendReference)
    ->Arg(128 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
BENCHMARK_MAIN();
