// OpenAiChatResponder through the backend's /OpenAiChat, against a fake OpenAI-compatible server on
// loopback: two calls per turn, errors and time-outs answered with 502, secrets kept out of logs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "backend/BackendError.h"
#include "backend/UpstreamHttpClient.h"
#include "conversation/ChatResponse.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "tests/backend/AppChatRequest.h"
#include "tests/backend/BackendTestSupport.h"

namespace companion::testing {
namespace {

using ::testing::HasSubstr;

// A fixed, distinctive text, so tests can compare the Authorization header with it and search log
// lines for it.
constexpr const char* ApiKey = "sk-test-0123456789abcdef";

// A chat-completions server whose answer each test sets; records what it received.
class FakeOpenAiServer {
public:
    // Answer sends the whole body, Stall holds it until Release or for ten seconds, and Drop
    // breaks the connection after half of it.
    enum class Mode { Answer, Stall, Drop };

    FakeOpenAiServer() {
        server_.Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's own threads, so everything they share with the test is
            // touched under this lock. The wait in Stall gives the lock up meanwhile, which lets
            // the test call Release, Answered or Bodies.
            std::unique_lock lock(mutex_);
            // The call is recorded before any stall, so WaitForCalls can return while its answer
            // is still held back.
            bodies_.push_back(nlohmann::json::parse(req.body));
            authorizations_.push_back(req.get_header_value("Authorization"));
            changed_.notify_all();
            if (mode_ == Mode::Stall) {
                // Holds the answer until the test has seen the backend give up, then answers late.
                changed_.wait_for(lock, std::chrono::seconds(10), [&] { return released_; });
            }
            // The call's number picks its answer, and calls past the end of the list get the last
            // one. With two answers set on a fresh server, call 0 (the conversation) gets the
            // first and call 1 (the feelings) the second. The list must therefore never be empty.
            const std::size_t call = bodies_.size() - 1;
            // Counted after the hold, so a stalled call does not show in Answered until it has
            // been let go.
            ++answered_;
            res.status = status_;
            const std::string answer = call < answers_.size() ? answers_[call] : answers_.back();
            if (mode_ == Mode::Drop) {
                // The connection goes away in the middle of the answer.
                res.set_chunked_content_provider("application/json", [answer](std::size_t, httplib::DataSink& sink) {
                    // Returning false after half the bytes makes the library abandon the response,
                    // so the closing zero chunk is never sent and the client can tell that the
                    // body is incomplete. The status line and headers have gone out as usual.
                    sink.write(answer.data(), answer.size() / 2);
                    return false;
                });
                return;
            }
            res.set_content(answer, "application/json");
        });
        // Binding here, before the thread starts, makes the port known to Url as soon as the
        // constructor returns; the loop below then waits until the server reports that it is
        // running.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }
    ~FakeOpenAiServer() {
        // Lets a stalled handler go first; otherwise stopping the server and joining its thread
        // could wait for the rest of the ten seconds.
        Release();
        server_.stop();
        thread_.join();
    }

    // Replaces the answers for later calls but resets neither the recorded calls nor released_.
    // Call numbers therefore run on across Set: after several turns a new list is answered from
    // its last entry, and a Stall set after Release would not hold.
    void Set(int status, std::vector<std::string> answers, Mode mode = Mode::Answer) {
        std::lock_guard lock(mutex_);
        status_ = status;
        answers_ = std::move(answers);
        mode_ = mode;
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // True once the upstream has received `calls` requests, waiting at most `bound`.
    bool WaitForCalls(std::size_t calls, std::chrono::seconds bound) {
        std::unique_lock lock(mutex_);
        // The predicate is tested before waiting, so calls that arrived earlier count too. The
        // stall waits on the same condition variable, which is why both sides notify all waiters.
        return changed_.wait_for(lock, bound, [&] { return bodies_.size() >= calls; });
    }
    // Calls that have been answered (a stalled one only once released or past its bound).
    std::size_t Answered() {
        std::lock_guard lock(mutex_);
        return answered_;
    }
    std::vector<nlohmann::json> Bodies() {
        std::lock_guard lock(mutex_);
        // Returns a copy made under the lock, so the test can look through it while handlers add
        // more.
        return bodies_;
    }
    std::vector<std::string> Authorizations() {
        std::lock_guard lock(mutex_);
        return authorizations_;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    int status_ = 200;
    std::vector<std::string> answers_{"{}"};
    Mode mode_ = Mode::Answer;
    bool released_ = false;
    std::size_t answered_ = 0;
    std::vector<nlohmann::json> bodies_;
    std::vector<std::string> authorizations_;
};

// The smallest useful completion: one choice, and a total that is the sum of the two counts, 49
// for 40 and 9. The extra pair of braces around the choice makes the JSON library build an array
// of one object.
std::string Completion(const std::string& content, int prompt, int completion) {
    return nlohmann::json{
        {"id", "chatcmpl-1"},
        {"object", "chat.completion"},
        {"choices",
         {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", content}}}, {"finish_reason", "stop"}}}},
        {"usage",
         {{"prompt_tokens", prompt}, {"completion_tokens", completion}, {"total_tokens", prompt + completion}}}}
        .dump();
}

class OpenAiChatResponderTest : public BackendFixture {
protected:
    // The fake upstream is a member and already listening here, so its address can go into the
    // options. They must be complete before the backend starts, and signing in needs the backend
    // running.
    void SetUp() override {
        options_.responder = BackendOptions::Responder::OpenAi;
        options_.openAi.url = upstream_.Url();
        options_.openAi.model = "test-model";
        options_.openAi.apiKey = ApiKey;
        // Short, so that the time-out test ends quickly, yet far below the ten seconds a stalled
        // call is held. That test also looks for this number in the error message.
        options_.openAi.timeout = std::chrono::milliseconds(500);
        StartBackend();
        player_ = SignIn();
    }

    // Sends one turn as the signed-in player and returns when the backend has answered. The result
    // is empty if no HTTP answer came, so callers check it before using it.
    httplib::Result Chat(const ChatRequest& request) {
        auto client = Client();
        return client.Post("/OpenAiChat", Bearer(player_.accessToken), Json::Write(request), "application/json");
    }

    FakeOpenAiServer upstream_;
    SignedIn player_;
};

TEST_F(OpenAiChatResponderTest, ForwardsTheConversationAndTheFeelingsChat) {
    upstream_.Set(200, {Completion("Max: Hi Ana, lovely to hear you!", 40, 9), Completion("Greetings", 30, 1)});
    const auto request = MakeAppChatRequest({.question = "hello"});
    const auto answer = Chat(request);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    const auto response = Json::Read<ChatResponse>(answer->body);
    EXPECT_EQ(response.content, "Max: Hi Ana, lovely to hear you!");
    EXPECT_EQ(response.feeling, "Greetings");
    // Usage is summed over both calls: 40 + 30 prompt tokens, 9 + 1 completion tokens, and totals
    // of 49 + 31.
    EXPECT_EQ(response.usage.prompt_tokens, 70);
    EXPECT_EQ(response.usage.completion_tokens, 10);
    EXPECT_EQ(response.usage.total_tokens, 80);

    const auto bodies = upstream_.Bodies();
    ASSERT_EQ(bodies.size(), 2u);
    const auto messages = [](const std::vector<ChatMessage>& list) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& m : list) {
            out.push_back({{"role", m.role}, {"content", m.content}});
        }
        return out;
    };
    EXPECT_EQ(bodies[0]["model"], "test-model");
    EXPECT_EQ(bodies[0]["messages"], messages(request.chatMessages));
    // Only the conversation call carries the stop text; the feelings call below must not have the
    // member at all, not even an empty list.
    EXPECT_EQ(bodies[0]["stop"], nlohmann::json::array({"Ana:"}));
    EXPECT_EQ(bodies[1]["messages"], messages(request.FeelingsChats));
    EXPECT_FALSE(bodies[1].contains("stop"));
    for (const auto& authorization : upstream_.Authorizations()) {
        EXPECT_EQ(authorization, std::string("Bearer ") + ApiKey);
    }
}

TEST_F(OpenAiChatResponderTest, UpstreamFailuresAnswer502WithAClearError) {
    // Each case holds its name, the upstream's status and body, and a part of the message the
    // backend should give. In the huge answer the content alone fills AnswerLimit, so the JSON
    // around it takes the body over.
    const std::vector<std::tuple<std::string, int, std::string, std::string>> cases{
        {"server error", 500, R"({"error":{"message":"overloaded"}})", "status 500"},
        {"key refused", 401, R"({"error":{"message":"Incorrect API key provided: sk-t****"}})", "status 401"},
        {"not JSON", 200, "<html>gateway</html>", "not JSON"},
        {"no choices", 200, R"({"choices":[]})", "no choices"},
        {"content not text", 200, R"({"choices":[{"message":{"content":5}}]})", "not text"},
        {"too many requests", 429, R"({"error":{"message":"rate limited"}})", "status 429"},
        {"huge answer", 200, Completion(std::string(UpstreamHttpClient::AnswerLimit, 'x'), 1, 1),
         "larger than 1024 KiB"},
    };
    for (const auto& [name, status, body, message] : cases) {
        SCOPED_TRACE(name);
        upstream_.Set(status, {body});
        const auto answer = Chat(MakeAppChatRequest({}));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 502);
        const auto error = ParseJson(answer->body);
        EXPECT_EQ(error["error"], "upstream_error");
        EXPECT_THAT(error["message"].get<std::string>(), HasSubstr(message));
        // The upstream body is not passed on.
        EXPECT_EQ(answer->body.find("sk-t"), std::string::npos);
    }
    // A failed turn leaves nothing behind: the next one is answered.
    upstream_.Set(200, {Completion("back again", 1, 1)});
    // One answer is enough for both calls of this turn, because calls past the end of the list get
    // the last entry.
    const auto answer = Chat(MakeAppChatRequest({}));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    EXPECT_EQ(Json::Read<ChatResponse>(answer->body).content, "back again");
}

TEST_F(OpenAiChatResponderTest, AConnectionDroppedInTheAnswerAnswers502) {
    upstream_.Set(200, {Completion("cut short", 1, 1)}, FakeOpenAiServer::Mode::Drop);
    const auto answer = Chat(MakeAppChatRequest({}));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 502);
    EXPECT_EQ(ParseJson(answer->body)["error"], "upstream_error");
}

TEST_F(OpenAiChatResponderTest, UpstreamTimeOutAnswers502) {
    upstream_.Set(200, {Completion("too late", 1, 1)}, FakeOpenAiServer::Mode::Stall);
    const auto answer = Chat(MakeAppChatRequest({}));
    // Released only once the backend has answered, so the late answer cannot arrive before the 500
    // ms run out.
    upstream_.Release();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 502);
    const auto error = ParseJson(answer->body);
    EXPECT_EQ(error["error"], "upstream_timeout");
    EXPECT_THAT(error["message"].get<std::string>(), HasSubstr("500 ms"));
    // The feelings call is not made once the conversation call failed.
    EXPECT_EQ(upstream_.Bodies().size(), 1u);
}

TEST_F(OpenAiChatResponderTest, AStalledUpstreamHoldsUpNoOtherRequest) {
    // One event loop: a forwarded turn that waited on it would hold up every other connection.
    server_.Stop();
    options_.threadCount = 1;
    // Longer than the ten seconds the fake holds a call, so the backend's own time-out cannot end
    // the turn while the other requests are being tried.
    options_.openAi.timeout = std::chrono::seconds(20);
    port_ = server_.Start(options_);
    player_ = SignIn();
    upstream_.Set(200, {Completion("late", 1, 1)}, FakeOpenAiServer::Mode::Stall);
    // Chat blocks until the turn is answered, so it runs on its own thread; its result does not
    // matter here.
    std::thread chat([&] { Chat(MakeAppChatRequest({})); });
    // Without this wait the requests below might be served before the turn had reached the
    // upstream, and the test would prove nothing.
    ASSERT_TRUE(upstream_.WaitForCalls(1, std::chrono::seconds(10)));
    auto client = Client();
    const auto probe = client.Get("/oauth2/v3/certs");
    const auto item = client.Get("/cloud/items/missing", Bearer(player_.accessToken));
    // Answered while the upstream still holds the turn.
    EXPECT_EQ(upstream_.Answered(), 0u) << "the other requests waited for the turn";
    // Must come before the join, which would otherwise last until the fake's ten-second hold runs
    // out.
    upstream_.Release();
    chat.join();
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->status, 200);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->status, 404);
}

TEST_F(OpenAiChatResponderTest, UnreachableUpstreamAnswers502) {
    server_.Stop();
    // A port that was free a moment ago and has no listener now.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so bind picks a free one, and getsockname then reads back which it
    // was. The socket never listens and is closed before use, so connecting to that port should be
    // refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    const int closed = ntohs(address.sin_port);
    options_.openAi.url = "http://127.0.0.1:" + std::to_string(closed) + "/v1";
    StartBackend();
    player_ = SignIn();
    const auto answer = Chat(MakeAppChatRequest({}));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 502);
    EXPECT_EQ(ParseJson(answer->body)["error"], "upstream_error");
}

TEST_F(OpenAiChatResponderTest, NoKeyTokenOrPromptReachesTheLog) {
    LogCapture capture;
    upstream_.Set(200, {Completion("fine", 1, 1), Completion("Happy", 1, 1)});
    auto request = MakeAppChatRequest({.question = "my secret plans"});
    ASSERT_EQ(Chat(request)->status, 200);
    // The upstream's error body repeats the key, so a log line that quoted the body would be
    // caught below as well as one that quoted the request.
    upstream_.Set(500, {R"({"error":"echo sk-test-0123456789abcdef"})"});
    ASSERT_EQ(Chat(request)->status, 502);

    const auto lines = capture.Lines();
    ASSERT_FALSE(lines.empty());  // the upstream failure is logged
    for (const auto& line : lines) {
        for (const std::string& secret :
             {std::string(ApiKey), player_.accessToken, player_.sessionToken, std::string("my secret plans")}) {
            EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
        }
    }
}

TEST_F(OpenAiChatResponderTest, StartRefusesPlainHttpToANetworkHost) {
    server_.Stop();
    // Refused are plain HTTP to a host name and to a private network address, another scheme even
    // on loopback, and text that is no URL. Each must throw at the start and leave no server
    // running.
    for (const std::string url :
         {"http://example.com/v1", "http://10.0.0.1:8080/v1", "ftp://127.0.0.1/v1", "nonsense"}) {
        options_.openAi.url = url;
        EXPECT_THROW(StartBackend(), BackendError) << url;
        EXPECT_FALSE(server_.IsRunning());
    }
    // HTTPS may go to a remote host, and plain HTTP to loopback, by name or IPv6 address. The
    // starts are expected to succeed without an upstream set up on port 1.
    for (const std::string url : {"https://api.openai.com/v1", "http://localhost:1/v1", "http://[::1]:1/v1"}) {
        options_.openAi.url = url;
        EXPECT_NO_THROW(StartBackend()) << url;
    }
}

}  // namespace
}  // namespace companion::testing
