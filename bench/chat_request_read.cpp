// The backend's read of a chat turn's request (ChatRequestReader, simdjson) beside the app's record
// reader it must agree with (Json::Read on nlohmann's DOM) and a plain copy of the same bytes, on
// the app's request with a full history of ten questions and answers.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/ChatRequestReader.h"
#include "conversation/ChatRequest.h"
#include "platform/json/Json.h"

namespace {

const std::string& RequestText() {
    static const std::string text = [] {
        companion::ChatRequest request;
        for (int i = 0; i < 10; ++i) {
            request.chatMessages.push_back(
                {"Ana: what do you think about question " + std::to_string(i) + "?", "user"});
            request.chatMessages.push_back(
                {"I think it is a fine question, Ana, and here is a short answer.", "assistant"});
        }
        request.chatMessages.push_back({std::string(1500, 'd') + " Current date:5/3/2024 09:07", "system"});
        request.chatMessages.push_back({"Ana: hi. ", "user"});
        request.FeelingsChats = {{"Classify.", "system"}, {"Pick one of Happy, Upset, Dance. hi", "user"}};
        request.stop = {"Ana:"};
        request.quotedName = "None";
        return companion::Json::Write(request);
    }();
    return text;
}

void BM_ChatRequestReader(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(companion::ChatRequestReader::Read(RequestText()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RequestText().size()));
}
BENCHMARK(BM_ChatRequestReader);

void BM_JsonReadReference(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(companion::Json::Read<companion::ChatRequest>(RequestText()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RequestText().size()));
}
BENCHMARK(BM_JsonReadReference);

void BM_CopyReference(benchmark::State& state) {
    std::vector<char> copy(RequestText().size());
    for (auto _ : state) {
        std::memcpy(copy.data(), RequestText().data(), RequestText().size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RequestText().size()));
}
BENCHMARK(BM_CopyReference);

}  // namespace

BENCHMARK_MAIN();
