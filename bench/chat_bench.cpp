// One chat turn's own work, without the network: ChatGenerator building the request with a full
// history (NumberOfSavedQuestions pairs of long turns) and writing it as JSON, and reading a large
// answer. Each figure stands beside the same JSON work done directly with nlohmann/json, the floor
// for this design: whatever the generator adds on top of it is the cost of its copies, its
// formatting and its lock.
//
// Memory: a thousand turns (request, then the answer recorded) with the history at its cap. The
// counters give what is retained: the live heap after each hundred turns, beside the live heap
// with the history already at its cap before the thousand (the reference: a design that keeps
// nothing beyond its cap stays there). A history that leaked or grew would climb from one
// hundred to the next.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "config/ResponseApplicationState.h"
#include "conversation/ChatGenerator.h"
#include "conversation/ChatRequest.h"
#include "conversation/ChatResponse.h"
#include "platform/async/MainThread.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Settings.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"

// Counts the bytes this program holds on the heap, for the memory figures. The replaced operators
// pair malloc with free themselves; GCC cannot see that across inlining and warns at every call
// site.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long long> g_liveBytes{0};
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        g_liveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p != nullptr) g_liveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace companion {
namespace {

constexpr int kSavedQuestions = 10;

// A question of about 30 words and an answer of two sentences of 12 words, which the generator
// keeps whole: long turns, as a talkative user has them.
std::string Question(int i) {
    return "So tell me honestly, number " + std::to_string(i) +
           ", what do you think about the long walk we took yesterday along the river, with the dog, "
           "the rain and that strange old man who kept singing to the ducks?";
}

std::string Answer(int i) {
    return "Oh Ana, I loved every minute of that walk, even the rain number " + std::to_string(i) +
           ". The old man singing to the ducks was the best part of my whole week!";
}

// Answers the configuration download with a fixed document.
class ConfigurationHttp final : public HttpClient {
public:
    explicit ConfigurationHttp(std::string body) : body_(std::move(body)) {}
    Task<HttpResponse> Send(HttpRequest, CancellationToken) override {
        return Task<HttpResponse>::FromResult(HttpResponse{200, body_});
    }

private:
    std::string body_;
};

ResponseApplicationState Configuration() {
    ResponseApplicationState state;
    ChatConfiguration& chat = state.ChatConfigurations.ChatConfiguration;
    chat.BotDescription =
        "You are {BotName}, the caring and curious friend of {PlayerName}. You remember what {PlayerName} told you, "
        "you ask about their day, you answer in two or three short sentences and you never say you are a program."
        "{QuotesDescriotion}";
    chat.BotDescryptionMessageRole = "system";
    chat.UserQuestionSufix = "Answer in the style of {QuotedCharacter}.";
    chat.QuotesDescriotion = " Speak the way {QuotedCharacter} speaks, with their favourite turns of phrase.";
    chat.FeelingSystem = "You read the feeling of a message and answer with one word.";
    chat.FeelingQuestion = "Which of these feelings fits the message best: {0} The message: ";
    state.AplicationSettings.NumberOfSavedQuestions = kSavedQuestions;
    return state;
}

// A loaded scene with the configuration and the profile ready and a full history.
class ChatBench {
public:
    ChatBench() : directory_(MakeDirectory()), settings_(directory_), http_(Json::Write(Configuration())) {
        auto& managerObject = scene_.CreateObject("ConfigurationManager");
        manager_ = &managerObject.AddComponent<ConfigurationManager>(http_);
        generator_ = &scene_.CreateObject("Chat").AddComponent<ChatGenerator>(settings_);
        generator_->Configuration = manager_;
        loop_.Step();
        manager_->DownloadApplicationConfiguration("bench-token");
        for (int i = 0; i < 5 && !manager_->ApplicationServerConfigurationReady(); ++i) {
            loop_.Step();
        }
        auto profile = std::make_shared<PlayerBotConfiguration>();
        profile->BotName = "Max";
        profile->PlayerName = "Ana";
        profile->QuotedCharacter = profile->QuotedCharacter_loc = "Yoda";
        profile->Language = "English";
        manager_->SetPlayerBotConfiguration(profile);
        for (int i = 0; i < kSavedQuestions; ++i) {
            Turn(i);
        }
        if (generator_->PreviousChats().chatMessagePairs.size() != kSavedQuestions) {
            throw std::logic_error("the history is not full");
        }
    }
    ~ChatBench() {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    ChatGenerator& Generator() { return *generator_; }
    void Turn(int i) {
        (void)generator_->GenerateNewChatQuestion(Question(i));
        generator_->OnOpenAiResponse(Answer(i));
    }

private:
    static std::filesystem::path MakeDirectory() {
        MainThread::BindCurrentThread();
        std::string pattern = (std::filesystem::temp_directory_path() / "companion-chat-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        return pattern;
    }

    // Keeps the configuration manager's console lines out of the figures.
    LogCapture quiet_;
    std::filesystem::path directory_;
    Settings settings_;
    ConfigurationHttp http_;
    ManualClock clock_;
    Scene scene_;
    FrameLoop loop_{scene_, clock_};
    ConfigurationManager* manager_ = nullptr;
    ChatGenerator* generator_ = nullptr;
};

void BM_ChatGeneratorRequestWithFullHistory(benchmark::State& state) {
    ChatBench bench;
    const std::string question = Question(99);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string body = Json::Write(bench.Generator().GenerateNewChatQuestion(question));
        bytes = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["body_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ChatGeneratorRequestWithFullHistory);

// The floor: the same 22 chat messages and the feelings chat written straight into nlohmann/json,
// from strings already in hand.
void BM_NlohmannRequestWithFullHistory(benchmark::State& state) {
    std::vector<std::pair<std::string, std::string>> messages;
    for (int i = 0; i < kSavedQuestions; ++i) {
        messages.emplace_back("Ana: " + Question(i), "user");
        messages.emplace_back(Answer(i), "assistant");
    }
    const ResponseApplicationState configuration = Configuration();
    messages.emplace_back(
        configuration.ChatConfigurations.ChatConfiguration.BotDescription + " Current date:5/3/2024 09:07", "system");
    messages.emplace_back("Ana: " + Question(99) + ". Answer in the style of Yoda.", "user");
    const std::string feelings = configuration.ChatConfigurations.ChatConfiguration.FeelingSystem;
    const std::string feelingQuestion =
        "Which of these feelings fits the message best: Happy, Upset, Greetings, Excited, Surprised, Bored, LOL, Shy, "
        "Flirty, Confident, Explaining, Neutral, Dance. The message: " +
        Question(99);
    std::size_t bytes = 0;
    const auto message = [](const std::string& content, const char* role) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        object["content"] = content;
        object["role"] = role;
        return object;
    };
    for (auto _ : state) {
        nlohmann::ordered_json chat = nlohmann::ordered_json::array();
        for (const auto& [content, role] : messages) {
            chat.push_back(message(content, role.c_str()));
        }
        nlohmann::ordered_json feelingsChat = nlohmann::ordered_json::array();
        feelingsChat.push_back(message(feelings, "system"));
        feelingsChat.push_back(message(feelingQuestion, "user"));
        nlohmann::ordered_json request = nlohmann::ordered_json::object();
        request["chatMessages"] = std::move(chat);
        request["FeelingsChats"] = std::move(feelingsChat);
        request["stop"] = nlohmann::ordered_json::array({"Ana:"});
        request["quotedName"] = "Yoda";
        const std::string body = request.dump();
        bytes = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["body_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_NlohmannRequestWithFullHistory);

const std::string& LargeAnswer() {
    static const std::string text = [] {
        ChatResponse response;
        for (int i = 0; i < 200; ++i) {
            response.content += Answer(i) + " \"Quoted\" — ñ, ă, 😊\n";
        }
        response.usage = Usage{3812, 2100, 5912};
        response.feeling = "The feeling of this answer is Happy, with a little Excited.";
        return Json::Write(response);
    }();
    return text;
}

void BM_ReadLargeAnswer(benchmark::State& state) {
    const std::string& text = LargeAnswer();
    for (auto _ : state) {
        ChatResponse response = Json::Read<ChatResponse>(text);
        benchmark::DoNotOptimize(response.content.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadLargeAnswer);

// The floor: nlohmann/json's parse and a copy of the three members.
void BM_NlohmannReadLargeAnswer(benchmark::State& state) {
    const std::string& text = LargeAnswer();
    for (auto _ : state) {
        const auto json = nlohmann::json::parse(text);
        std::string content = json.at("content").get<std::string>();
        std::string feeling = json.at("feeling").get<std::string>();
        int total = json.at("usage").at("total_tokens").get<int>();
        benchmark::DoNotOptimize(content.data());
        benchmark::DoNotOptimize(feeling.data());
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannReadLargeAnswer);

// A thousand turns at the cap: the live heap after each hundred turns, in KiB, beside the live
// heap once the history first reached its cap.
void BM_ThousandTurnsAtTheCap(benchmark::State& state) {
    ChatBench bench;
    const auto kib = [] { return static_cast<double>(g_liveBytes.load(std::memory_order_relaxed)) / 1024.0; };
    const auto turn = [&](int i) {
        const std::string question = Question(i);
        const std::string answer = Answer(i);
        ChatRequest request = bench.Generator().GenerateNewChatQuestion(question);
        benchmark::DoNotOptimize(request.chatMessages.data());
        bench.Generator().OnOpenAiResponse(answer);
    };
    for (int i = 0; i < 2 * kSavedQuestions; ++i) turn(i);
    const double atCap = kib();
    double after[10] = {};
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            turn(i);
            if ((i + 1) % 100 == 0) after[i / 100] = kib();
        }
        if (bench.Generator().PreviousChats().chatMessagePairs.size() != kSavedQuestions) {
            state.SkipWithError("the history left its cap");
            return;
        }
    }
    state.counters["live_kib_at_cap_reference"] = atCap;
    for (int k = 0; k < 10; ++k) state.counters["live_kib_after_" + std::to_string((k + 1) * 100)] = after[k];
}
BENCHMARK(BM_ThousandTurnsAtTheCap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace companion

BENCHMARK_MAIN();
