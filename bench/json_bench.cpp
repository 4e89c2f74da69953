// The plain-record reader and writer against nlohmann/json's own record macros on the same
// documents: the cost of our ordered DOM, path tracking, null rules and range checks over the
// library's plain conversions (its macros only serve its unordered json type).

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

#include "conversation/ChatRequest.h"
#include "conversation/ChatResponse.h"
#include "platform/json/Json.h"

namespace reference {

struct Usage {
    int prompt_tokens = 0;
    int completion_tokens = 0;
    int total_tokens = 0;
};
// The member names double as the JSON keys. A key missing from the document takes its value from a
// default-constructed record, here 0, instead of throwing.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Usage, prompt_tokens, completion_tokens, total_tokens)

struct ChatResponse {
    std::string content;
    Usage usage;
    std::string feeling;
};
// Reading usage goes through the conversion generated for Usage, found by its namespace, so each
// macro must stay in the namespace of its struct. The answer's id key has no member here and is
// skipped.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ChatResponse, content, usage, feeling)

struct ChatMessage {
    std::string content;
    std::string role;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ChatMessage, content, role)

struct ChatRequest {
    std::vector<ChatMessage> chatMessages;
    std::vector<ChatMessage> FeelingsChats;
    std::vector<std::string> stop;
    std::string quotedName;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ChatRequest, chatMessages, FeelingsChats, stop, quotedName)

}  // namespace reference

namespace {

const std::string& AnswerText() {
    // Built on the first call and shared by both read benchmarks, so they parse identical bytes
    // without rebuilding the text on each iteration.
    static const std::string text =
        R"({"id":"chatcmpl-1","content":"Hello Ana! It is lovely to hear from you again. How was your day at work?",)"
        R"("usage":{"prompt_tokens":812,"completion_tokens":21,"total_tokens":833},"feeling":"The feeling is Happy."})";
    return text;
}

// A request with a full history of ten question and answer pairs.
template <class Request, class Message>
Request HistoryRequest() {
    Request request;
    for (int i = 0; i < 10; ++i) {
        // Messages are filled by position, content first and role second. In the reference type a
        // swapped pair would still compile.
        request.chatMessages.push_back(
            Message{"Ana: what do you think about question " + std::to_string(i) + "?", "user"});
        request.chatMessages.push_back(
            Message{"I think it is a fine question, Ana, and here is a short answer.", "assistant"});
    }
    // The ten pairs give 20 messages; this system prompt and the new question after it bring
    // chatMessages to 22.
    request.chatMessages.push_back(Message{std::string(1500, 'd') + " Current date:5/3/2024 09:07", "system"});
    request.chatMessages.push_back(Message{"Ana: hi. ", "user"});
    request.FeelingsChats = {Message{"Classify.", "system"}, Message{"Pick one of Happy, Upset, Dance. hi", "user"}};
    request.stop = {"Ana:"};
    request.quotedName = "None";
    return request;
}

void BM_ReadChatResponse(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(companion::Json::Read<companion::ChatResponse>(AnswerText()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * AnswerText().size()));
}
BENCHMARK(BM_ReadChatResponse);

void BM_ReadChatResponse_NlohmannReference(benchmark::State& state) {
    for (auto _ : state) {
        // parse builds the whole json tree and get then fills the record from it, so both steps
        // are timed.
        benchmark::DoNotOptimize(nlohmann::json::parse(AnswerText()).get<reference::ChatResponse>());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * AnswerText().size()));
}
BENCHMARK(BM_ReadChatResponse_NlohmannReference);

void BM_WriteChatRequest(benchmark::State& state) {
    // Built before the loop so that only the writing is timed.
    const auto request = HistoryRequest<companion::ChatRequest, companion::ChatMessage>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(companion::Json::Write(request));
    }
}
BENCHMARK(BM_WriteChatRequest);

void BM_WriteChatRequest_NlohmannReference(benchmark::State& state) {
    const auto request = HistoryRequest<reference::ChatRequest, reference::ChatMessage>();
    for (auto _ : state) {
        // The record becomes a json tree first and is then dumped as compact text. This json type
        // sorts its keys, so FeelingsChats comes out ahead of chatMessages, upper case sorting
        // before lower case.
        benchmark::DoNotOptimize(nlohmann::json(request).dump());
    }
}
BENCHMARK(BM_WriteChatRequest_NlohmannReference);

}  // namespace

BENCHMARK_MAIN();
