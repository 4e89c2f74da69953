// What pocketsphinx's second passes (the flat-lexicon search and the best-path rescoring, run when
// an utterance ends) cost and what they buy: for each voice of the question set, the time from
// the end of the utterance to its final hypothesis per question, with and without them, and the
// word error rate of those hypotheses. The first pass over the same audio (fed before the end, not
// timed) is the reference the end-of-utterance time stands beside: it is what the decoder already
// did while the user spoke. The passes run with pocketsphinx's own phone lookahead (5 frames);
// the best-path pass is also timed with shorter ones (best_path_only/lookahead_N), as the first
// pass runs that many frames behind the audio and catches up when the utterance ends.
//
// The question set is a file of lines "voice<TAB>raw 16 kHz 16-bit mono file<TAB>reference text":
// the one the build speaks (bench/passes-questions.sh), or the one COMPANION_PASSES_QUESTIONS names
// (scripts/turn-timings.sh passes its own).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/pocketsphinx/PocketsphinxDecoder.h"
#include "adapters/pocketsphinx/PocketsphinxModel.h"

namespace {

using companion::PocketsphinxDecoder;
using companion::PocketsphinxModel;

struct Question {
    std::vector<std::int16_t> samples;
    std::vector<std::string> words;
};

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'') {
            word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

std::size_t Edits(const std::vector<std::string>& reference, const std::vector<std::string>& heard) {
    std::vector<std::size_t> row(heard.size() + 1);
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= reference.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= heard.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (reference[i - 1] != heard[j - 1] ? 1 : 0)});
            diagonal = above;
        }
    }
    return row.back();
}

std::map<std::string, std::vector<Question>> ReadQuestions(const char* file) {
    std::map<std::string, std::vector<Question>> voices;
    std::ifstream list(file);
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::string voice, path, text;
        if (!std::getline(fields, voice, '\t') || !std::getline(fields, path, '\t') || !std::getline(fields, text))
            continue;
        std::ifstream raw(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
        Question question;
        question.samples.resize(bytes.size() / 2);
        for (std::size_t i = 0; i < question.samples.size(); ++i) {
            question.samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(
                static_cast<std::uint8_t>(bytes[2 * i]) | (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8)));
        }
        question.words = Words(text);
        voices[voice].push_back(std::move(question));
    }
    return voices;
}

// One iteration ends one question's utterance; the first pass over its audio is not timed.
void EndOfUtterance(benchmark::State& state, const std::vector<Question>* questions, bool flat, bool bestPath,
                    int lookahead) {
    const auto model = PocketsphinxModel::ForLanguage("/usr/share/pocketsphinx/model", "en-us");
    PocketsphinxDecoder decoder(model, flat, bestPath, lookahead);
    std::size_t errors = 0;
    std::size_t words = 0;
    double firstPassSeconds = 0;
    std::size_t index = 0;
    constexpr std::size_t kChunk = 1024;  // 64 ms, as the recognizer reads
    for (auto _ : state) {
        const Question& question = (*questions)[index++ % questions->size()];
        const auto fed = std::chrono::steady_clock::now();
        decoder.StartUtterance();
        for (std::size_t at = 0; at < question.samples.size(); at += kChunk) {
            const std::size_t count = std::min(kChunk, question.samples.size() - at);
            decoder.Process(std::span<const std::int16_t>(question.samples.data() + at, count));
        }
        const auto end = std::chrono::steady_clock::now();
        const std::string heard = decoder.EndUtterance();
        const auto done = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(done - end).count());
        firstPassSeconds += std::chrono::duration<double>(end - fed).count();
        errors += Edits(question.words, Words(heard));
        words += question.words.size();
    }
    state.counters["wer_percent"] = words > 0 ? 100.0 * static_cast<double>(errors) / static_cast<double>(words) : 0.0;
    state.counters["first_pass_ms"] = benchmark::Counter(firstPassSeconds * 1000.0, benchmark::Counter::kAvgIterations);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* file = std::getenv("COMPANION_PASSES_QUESTIONS");
    if (file == nullptr) file = COMPANION_PASSES_QUESTIONS_DEFAULT;
    static const auto voices = ReadQuestions(file);
    if (voices.empty()) {
        std::fprintf(stderr, "pocketsphinx_passes: no questions in %s\n", file);
        return 1;
    }
    for (const auto& [voice, questions] : voices) {
        struct Passes {
            const char* name;
            bool flat;
            bool bestPath;
        };
        const auto add = [&](const std::string& name, bool flat, bool bestPath, int lookahead) {
            // Whole rounds of the question set, so that the error rate covers each question alike.
            benchmark::RegisterBenchmark(("EndOfUtterance/" + voice + "/" + name).c_str(), EndOfUtterance, &questions,
                                         flat, bestPath, lookahead)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(static_cast<benchmark::IterationCount>(questions.size()));
        };
        constexpr int kPocketsphinxLookahead = PocketsphinxDecoder::DefaultLookaheadFrames;
        for (const Passes passes : {Passes{"both_second_passes", true, true}, Passes{"flat_lexicon_only", true, false},
                                    Passes{"best_path_only", false, true}, Passes{"first_pass_only", false, false}}) {
            add(passes.name, passes.flat, passes.bestPath, kPocketsphinxLookahead);
        }
        // The first pass runs its phone lookahead behind the audio and catches up at the end: the
        // best-path pass (the recognizer's) with shorter lookaheads, down to none.
        for (const int lookahead : {4, 3, 2, 1, 0}) {
            add("best_path_only/lookahead_" + std::to_string(lookahead), false, true, lookahead);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
