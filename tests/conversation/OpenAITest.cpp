/*
 * Checks single chat turns of the OpenAI component against scripted HTTP outcomes. A test usually
 * makes a ChatTestScene ready with a configuration and a profile, queues outcomes on the chat
 * client, awaits GetChatAnswer and then looks at the request, the answer, the history and the
 * error count. Outcomes have to be queued before the turn that consumes them. The connectivity
 * probe has a client of its own, so its requests are counted apart from the chat's, and they
 * appear only once a frame has run. The parameterized suites cover timeout growth, failures,
 * feeling names and the bot's name prefix.
 */
#include "conversation/OpenAI.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/CancellationTokenSource.h"
#include "platform/log/Log.h"
#include "platform/text/FormatError.h"
#include "tests/conversation/ChatTestScene.h"

namespace companion {
namespace {

using testing::ChatTestScene;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::SizeIs;
using testing::TestConfiguration;
using testing::TestProfile;
using Outcome = FakeHttpClient::Outcome;

// Builds a reply body by serializing a ChatResponse. The default feeling is Happy, so a turn that
// ends Neutral cannot have taken its feeling from a default reply. The usage adds up, 120 + 30 =
// 150, and one test checks that total in the raised event.
std::string Answer(const std::string& content, const std::string& feeling = "Happy") {
    ChatResponse response;
    response.content = content;
    response.feeling = feeling;
    response.usage = Usage{120, 30, 150};
    return Json::Write(response);
}

// Blocks the test thread and runs no frames, so it suits only turns that can finish without one.
// Result rethrows the error of a failed task, which the EXPECT_THROW checks further down rely on.
OpenAiResponse Await(Task<OpenAiResponse> task) {
    EXPECT_TRUE(task.Wait(testing::kBound));
    return std::move(task).Result();
}

TEST(OpenAITest, PostsTheRequestWithTheBearerTokenAndTheFirstTimeOut) {
    ChatTestScene s;
    s.Ready();
    s.chatHttp.EnqueueAnswer(200, Answer("Hello Ana."));
    // Zero means that no turn has been sent yet; the first one sets it to 25.
    EXPECT_EQ(s.openAi->GetLastTimeout(), 0);

    (void)Await(s.openAi->GetChatAnswer("hi"));

    ASSERT_EQ(s.chatHttp.RequestCount(), 1u);
    const HttpRequest request = s.chatHttp.LastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://backend.test/OpenAiChat");
    EXPECT_THAT(request.query, IsEmpty());
    EXPECT_THAT(request.headers, ElementsAre(Pair("Authorization", "bearer player-token"),
                                             Pair("Content-Type", "application/json; charset=utf-8")));
    EXPECT_EQ(request.timeout, std::chrono::seconds(25));
    EXPECT_EQ(s.openAi->GetLastTimeout(), 25);
    // The body is compared as exact text, so a change in key order or spacing fails here too. The
    // question appears in two forms: "Ana: hi. " for the chat and a bare "hi" for picking the
    // feeling. The stop entry is the player's name with its colon.
    EXPECT_EQ(request.body,
              std::string(R"({"chatMessages":[{"content":"[en] You are Max, the friend of Ana. Current date:)") +
                  testing::kNowText +
                  R"(","role":"system"},{"content":"Ana: hi. ","role":"user"}],"FeelingsChats":[{"content":)"
                  R"("[en] Pick a feeling.","role":"system"},{"content":"Choose one of: Happy, Upset, Greetings, )"
                  R"(Excited, Surprised, Bored, LOL, Shy, Flirty, Confident, Explaining, Neutral, Dance. Question: )"
                  R"(hi","role":"user"}],"stop":["Ana:"],"quotedName":"None"})");
}

// The access token expires during a run (an hour by default): every turn asks for a fresh one, and
// a token the backend refuses is renewed once and the turn sent again.
TEST(OpenAITest, ADueTokenIsRenewedAndA401RenewsOnceAndRetries) {
    ChatTestScene s;
    s.Ready();
    // With the token expired, the first turn renews before it sends, so the first request already
    // carries token 1. The second turn sends token 1 again, gets the 401, renews to token 2 and
    // repeats the request: three requests for two turns.
    s.platform.ExpireAccessToken();
    s.chatHttp.EnqueueAnswer(200, Answer("First."));
    s.chatHttp.EnqueueAnswer(401, R"({"error":"invalid_token"})");
    s.chatHttp.EnqueueAnswer(200, Answer("Second."));

    EXPECT_EQ(Await(s.openAi->GetChatAnswer("one")).responseContent, "First.");
    EXPECT_EQ(Await(s.openAi->GetChatAnswer("two")).responseContent, "Second.");

    const auto requests = s.chatHttp.Requests();
    ASSERT_THAT(requests, SizeIs(3));
    EXPECT_THAT(requests[0].headers, Contains(Pair("Authorization", "bearer fake-access-token-1")));
    EXPECT_THAT(requests[1].headers, Contains(Pair("Authorization", "bearer fake-access-token-1")));
    EXPECT_THAT(requests[2].headers, Contains(Pair("Authorization", "bearer fake-access-token-2")));
    // The retry repeats the same body with the same 25 second timeout, and the refused attempt is
    // not counted as an error.
    EXPECT_EQ(requests[1].body, requests[2].body);
    EXPECT_EQ(requests[2].timeout, std::chrono::seconds(25));
    EXPECT_EQ(s.openAi->SuccessiveTimeOutCount(), 0);
}

TEST(OpenAITest, ASecond401EndsTheTurnEmpty) {
    ChatTestScene s;
    s.Ready();
    s.chatHttp.EnqueueAnswer(401);
    s.chatHttp.EnqueueAnswer(401);
    // This answer is there to be left over: a third attempt would take it and return its text
    // instead of an empty answer.
    s.chatHttp.EnqueueAnswer(200, Answer("Not asked for."));

    EXPECT_EQ(Await(s.openAi->GetChatAnswer("hi")).responseContent, "");
    EXPECT_EQ(s.chatHttp.RequestCount(), 2u);
    EXPECT_EQ(s.platform.RenewalCalls(), 1);
}

TEST(OpenAITest, AnswerIsRecordedRaisedAndSpokenWithoutTheNamePrefix) {
    ChatTestScene s;
    s.Ready();
    std::vector<ChatResponse> raised;
    const Subscription subscription1 =
        s.openAi->OnOpenAiResponse.Subscribe([&](const ChatResponse& response) { raised.push_back(response); });
    // Both "Max:" are cut from the spoken text, leaving " Hello Ana! " followed by "How are you?
    // Max : fine". The feeling text names Excited first, yet the result is Happy, because the
    // lowest-numbered feeling wins and not the first one in the text.
    const std::string content = "Max: Hello Ana! Max:How are you? Max : fine";
    s.chatHttp.EnqueueAnswer(200, Answer(content, "I feel Excited, really Happy"));

    const OpenAiResponse result = Await(s.openAi->GetChatAnswer("hi"));

    // The spoken text keeps the space after each removed prefix; "Max :" is no prefix.
    EXPECT_EQ(result.responseContent, " Hello Ana! How are you? Max : fine");
    EXPECT_EQ(result.responseFeeling, ResponseFeeling::Happy);
    // The history keeps the answer as received.
    const auto pairs = s.generator->PreviousChats().chatMessagePairs;
    ASSERT_THAT(pairs, SizeIs(1));
    EXPECT_EQ(pairs[0].Question.content, "Ana: hi");
    EXPECT_EQ(pairs[0].Answer.content, content);
    ASSERT_THAT(raised, SizeIs(1));
    EXPECT_EQ(raised[0].content, content);
    EXPECT_EQ(raised[0].usage.total_tokens, 150);
    EXPECT_EQ(raised[0].feeling, "I feel Excited, really Happy");
}

// One outcome is played per turn, and timeouts[i] is the timeout turn i was sent with. The effect
// of an outcome therefore shows in the entry after it, and both lists need the same length.
struct TimeoutCase {
    // Also used as the googletest name of the case, so it must be unique and made of letters and
    // digits only.
    std::string name;
    std::vector<Outcome> outcomes;
    std::vector<int> timeouts;
};

// googletest finds this overload by argument-dependent lookup and prints the case name in its
// messages rather than the bytes of the struct.
void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }

class OpenAITimeoutTest : public ::testing::TestWithParam<TimeoutCase> {};

// All turns of a case share one scene, because the error count being tested lives in its OpenAI
// component. A new scene per turn would give 25 each time.
TEST_P(OpenAITimeoutTest, GrowsWithConsecutiveErrors) {
    ChatTestScene s;
    s.Ready();
    std::vector<int> used;
    for (const Outcome& outcome : GetParam().outcomes) {
        s.chatHttp.Enqueue(outcome);
        const OpenAiResponse result = Await(s.openAi->GetChatAnswer("hi"));
        const auto timeout = s.chatHttp.LastRequest().timeout;
        // The timeout is optional, so this fatal check has to precede the dereference on the next
        // line.
        ASSERT_TRUE(timeout.has_value());
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(*timeout).count(), s.openAi->GetLastTimeout());
        used.push_back(s.openAi->GetLastTimeout());
    }
    EXPECT_EQ(used, GetParam().timeouts);
}

// The outcomes shared by the two suites below. Timeout and network errors raise the count, while a
// 500 leaves it as it was.
const Outcome kTimeout = Outcome::Error(HttpErrorKind::Timeout, "POST https://backend.test/OpenAiChat timed out");
const Outcome kNetwork = Outcome::Error(HttpErrorKind::Network, "POST https://backend.test/OpenAiChat: no route");
const Outcome kServerError = Outcome::Answer(500, "boom");
const Outcome kAnswer = Outcome::Answer(200, Answer("Hi."));
const Outcome kEmptyAnswer = Outcome::Answer(200, Answer(""));
// The status is 200 but the JSON breaks off after the key, so the failure comes from reading the
// body and not from the exchange.
const Outcome kUnreadable = Outcome::Answer(200, "{\"content\":");

// The timeout is 25 seconds plus 2 for each counted error. In ErrorStatusLeavesTheCount the first
// timeout makes the count 1, so the 500 is sent with 27; the count stays 1, so the next turn also
// has 27; two more timeouts give 29 and 31, and the answer brings it back to 25. In
// UnreadableBodyCounts a count that was not reset first would give 29 and 31 at the end.
INSTANTIATE_TEST_SUITE_P(
    OpenAITest, OpenAITimeoutTest,
    ::testing::Values(
        TimeoutCase{"ThreeErrorsThenSuccess", {kTimeout, kNetwork, kTimeout, kAnswer, kAnswer}, {25, 27, 29, 31, 25}},
        TimeoutCase{"ErrorStatusLeavesTheCount",
                    {kTimeout, kServerError, kTimeout, kTimeout, kAnswer, kAnswer},
                    {25, 27, 27, 29, 31, 25}},
        TimeoutCase{"EmptyAnswerResets", {kTimeout, kEmptyAnswer, kAnswer}, {25, 27, 25}},
        // A body that arrives resets the count before it is read, so an unreadable one leaves it at 1.
        TimeoutCase{"UnreadableBodyCounts", {kTimeout, kUnreadable, kUnreadable, kAnswer}, {25, 27, 27, 27}}),
    [](const auto& info) { return info.param.name; });

// An empty line means the log is not checked for that case. The probe flag says whether the
// failure should lead to a connectivity request on the next frame; in the cases below it is true
// exactly where countAfter is 1.
struct FailureCase {
    std::string name;
    Outcome outcome;
    LogLevel level;
    std::string line;
    int countAfter;
    bool probe;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class OpenAIFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OpenAIFailureTest, EndsTheTurnWithAnEmptyNeutralAnswer) {
    const FailureCase& c = GetParam();
    ChatTestScene s;
    s.Ready();
    int raised = 0;
    const Subscription subscription2 = s.openAi->OnOpenAiResponse.Subscribe([&](const ChatResponse&) { ++raised; });
    s.chatHttp.Enqueue(c.outcome);
    // Capturing starts after the scene is ready, so only the lines of the turn and what follows it
    // are searched.
    LogCapture log;

    const OpenAiResponse result = Await(s.openAi->GetChatAnswer("hi"));

    EXPECT_EQ(result.responseContent, "");
    EXPECT_EQ(result.responseFeeling, ResponseFeeling::Neutral);
    EXPECT_EQ(raised, 0);
    EXPECT_THAT(s.generator->PreviousChats().chatMessagePairs, IsEmpty());
    EXPECT_EQ(s.openAi->SuccessiveTimeOutCount(), c.countAfter);
    if (!c.line.empty()) {
        EXPECT_THAT(log.ConsoleLines(c.level), Contains(HasSubstr(c.line)));
    }
    // The probe is never started by the turn itself, only by the next frame.
    EXPECT_EQ(s.probeHttp.RequestCount(), 0u);
    s.Frame();
    EXPECT_EQ(s.probeHttp.RequestCount(), c.probe ? 1u : 0u);
    // The second frame shows that one failure leads to one probe, not to one on each frame.
    s.Frame();
    EXPECT_EQ(s.probeHttp.RequestCount(), c.probe ? 1u : 0u);
}

// An error status and an empty answer count as replies from a reachable backend: no error is added
// and no probe follows. The unreadable body leaves its line empty, so the wording of the parse
// error is not fixed by this test.
INSTANTIATE_TEST_SUITE_P(OpenAITest, OpenAIFailureTest,
                         ::testing::Values(FailureCase{"ErrorStatus", kServerError, LogLevel::Info,
                                                       "MakeOpenAiHttpRequestAsync failed:500, error:boom", 0, false},
                                           FailureCase{"TimeOut", kTimeout, LogLevel::Error, "timed out", 1, true},
                                           FailureCase{"NetworkError", kNetwork, LogLevel::Error, "no route", 1, true},
                                           FailureCase{"UnreadableBody", kUnreadable, LogLevel::Error, "", 1, true},
                                           FailureCase{"EmptyContent", kEmptyAnswer, LogLevel::Info, "", 0, false}),
                         [](const auto& info) { return info.param.name; });

// Answers with success, cancelling the turn's source on the way, as a press arriving just as the
// answer lands would.
class AnswerWhileCancelledHttpClient final : public HttpClient {
public:
    explicit AnswerWhileCancelledHttpClient(CancellationTokenSource& source) : source_(source) {}
    Task<HttpResponse> Send(HttpRequest, CancellationToken) override {
        // Cancelling before returning a finished task fixes the order without threads or waiting:
        // when the turn looks at the response, its token is already cancelled. The source is held
        // by reference and must outlive the client.
        source_.Cancel();
        return Task<HttpResponse>::FromResult(HttpResponse{200, Answer("Too late.")});
    }

private:
    CancellationTokenSource& source_;
};

TEST(OpenAITest, SuccessAfterCancellationIsDropped) {
    ChatTestScene s;
    s.Ready();
    CancellationTokenSource source;
    AnswerWhileCancelledHttpClient http(source);
    // A second OpenAI component is needed because the scene's own one is tied to the scripted chat
    // client. It shares the other services, so the scene's history and probe client can still be
    // checked.
    auto& openAi = s.scene.CreateObject("OtherChat").AddComponent<OpenAI>(http);
    openAi.ChatGenerator = s.generator;
    openAi.Configuration = s.manager;
    openAi.UserAutheticationService = s.auth;
    openAi.CheckInternetConnectionService = s.connectivity;
    LogCapture log;

    const OpenAiResponse result = Await(openAi.GetChatAnswer("hi", source.Token()));

    EXPECT_EQ(result.responseContent, "");
    EXPECT_EQ(result.responseFeeling, ResponseFeeling::Neutral);
    EXPECT_THAT(log.ConsoleLines(LogLevel::Info), Contains("MakeOpenAiHttpRequestAsync cancelled"));
    EXPECT_THAT(s.generator->PreviousChats().chatMessagePairs, IsEmpty());
    // A success dropped through cancellation is not an error, so the count stays 0 and no probe
    // follows. Cancelling a request still in flight, as in the next test, does count.
    EXPECT_EQ(openAi.SuccessiveTimeOutCount(), 0);
    s.Frame();
    EXPECT_EQ(s.probeHttp.RequestCount(), 0u);
}

TEST(OpenAITest, CancellingWhileInFlightCountsAnErrorAndProbesOnTheMainThread) {
    ChatTestScene s;
    s.Ready();
    // Held keeps the queued answer back, so the turn stays in flight until it is cancelled.
    s.chatHttp.SetDelivery(FakeHttpClient::Delivery::Held);
    s.chatHttp.EnqueueAnswer(200, Answer("Never heard."));
    // Atomic because the responder runs on whichever thread sends the probe, and that thread is
    // what the test is finding out.
    std::atomic<bool> probedOnMainThread{false};
    s.probeHttp.SetResponder([&](const HttpRequest&) {
        probedOnMainThread = MainThread::IsCurrent();
        return Outcome::Answer(200);
    });
    CancellationTokenSource source;

    // The turn starts on a worker, as a recognizer callback would start it, and the press that
    // cancels it comes from another thread.
    Task<OpenAiResponse> turn;
    // The join ensures that turn has been assigned before the test thread reads it. Only the start
    // of the turn happens on the worker.
    std::thread([&] { turn = s.openAi->GetChatAnswer("hi", source.Token()); }).join();
    // Waiting for the request to reach the client makes sure the cancellation hits it in flight
    // and not before it was sent.
    ASSERT_TRUE(s.chatHttp.WaitForRequests(1, testing::kBound));
    EXPECT_FALSE(turn.IsReady());
    std::thread([&] { source.Cancel(); }).join();

    ASSERT_TRUE(turn.Wait(testing::kBound));
    const OpenAiResponse result = std::move(turn).Result();
    EXPECT_EQ(result.responseContent, "");
    EXPECT_EQ(result.responseFeeling, ResponseFeeling::Neutral);
    EXPECT_EQ(s.openAi->SuccessiveTimeOutCount(), 1);
    // Nothing is held and nothing is left to release, so the cancelled request cannot deliver its
    // answer later.
    EXPECT_EQ(s.chatHttp.HeldCount(), 0u);
    EXPECT_EQ(s.chatHttp.ReleaseAll(), 0u);
    EXPECT_THAT(s.generator->PreviousChats().chatMessagePairs, IsEmpty());

    EXPECT_EQ(s.probeHttp.RequestCount(), 0u);
    s.Frame();
    EXPECT_EQ(s.probeHttp.RequestCount(), 1u);
    EXPECT_TRUE(probedOnMainThread);
}

TEST(OpenAITest, RequestThatCannotBeBuiltFailsTheTaskAndSendsNothing) {
    ChatTestScene s;
    // Ready is not used here because it would also supply a profile, and the first half of the
    // test needs a configuration without one.
    s.Frame();
    s.SetConfiguration(TestConfiguration());
    EXPECT_THROW((void)Await(s.openAi->GetChatAnswer("hi")), std::logic_error);  // no profile, no prompts

    ResponseApplicationState broken = TestConfiguration();
    // The opening brace is never closed, so formatting the description throws while the request is
    // being built. Nothing has been sent by then, which is why neither the request count nor the
    // error count moves.
    broken.ChatConfigurations.ChatConfiguration.BotDescription = "{Max";
    s.SetConfiguration(broken);
    s.SetProfile(TestProfile());
    EXPECT_THROW((void)Await(s.openAi->GetChatAnswer("hi")), FormatError);

    EXPECT_EQ(s.chatHttp.RequestCount(), 0u);
    EXPECT_EQ(s.openAi->SuccessiveTimeOutCount(), 0);
}

struct FeelingCase {
    const char* language;
    const char* text;
    ResponseFeeling expected;
};

void PrintTo(const FeelingCase& c, std::ostream* os) { *os << c.language << " " << c.text; }

class OpenAIFeelingTest : public ::testing::TestWithParam<FeelingCase> {};

// The names of the profile's language are searched first and the English ones only if none is
// found. Within one language the lowest-numbered match wins, and no match gives Neutral. Matching
// is case-sensitive, so "so excited" finds nothing.
TEST_P(OpenAIFeelingTest, FindsTheSmallestNumberInTheProfileLanguageThenEnglish) {
    ChatTestScene s;
    s.Ready(TestConfiguration(), TestProfile(GetParam().language));
    EXPECT_EQ(s.openAi->ExtractFeeling(GetParam().text), GetParam().expected);
}

// In "Happy, Bailar" the Spanish search finds Bailar, so the English one that would match Happy is
// not reached. "Feliz" stays Neutral under an English profile because Spanish names are not tried
// there. Cases are named by index, as the texts hold spaces and accents that test names do not
// allow.
INSTANTIATE_TEST_SUITE_P(OpenAITest, OpenAIFeelingTest,
                         ::testing::Values(FeelingCase{"English", "Excited and Happy", ResponseFeeling::Happy},
                                           FeelingCase{"English", "so excited", ResponseFeeling::Neutral},
                                           FeelingCase{"English", "Feliz", ResponseFeeling::Neutral},
                                           FeelingCase{"English", "", ResponseFeeling::Neutral},
                                           FeelingCase{"English", "Dance", ResponseFeeling::Dance},
                                           FeelingCase{"Español", "Entusiasmado", ResponseFeeling::Excited},
                                           FeelingCase{"Español", "Excited", ResponseFeeling::Excited},
                                           // The profile language's names are tried first, whatever their number.
                                           FeelingCase{"Español", "Happy, Bailar", ResponseFeeling::Dance},
                                           FeelingCase{"Español", "tímido", ResponseFeeling::Neutral},
                                           FeelingCase{"Română", "LOL", ResponseFeeling::LOL},
                                           FeelingCase{"Română", "Supărat", ResponseFeeling::Upset},
                                           FeelingCase{"Română", "Încrezător", ResponseFeeling::Confident},
                                           FeelingCase{"Română", "Surprised", ResponseFeeling::Surprised},
                                           FeelingCase{"Română", "Neutral", ResponseFeeling::Neutral}),
                         [](const auto& info) { return std::to_string(info.index); });

// A missing name and an empty one are separate cases with the same result. Treating the empty name
// as a name would make the prefix a bare colon and turn "Time: 10:30" into "Time 1030".
struct PrefixCase {
    std::optional<std::string> botName;
    const char* text;
    const char* spoken;
};

void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.botName.value_or("(none)") << " " << c.text; }

class OpenAIPrefixTest : public ::testing::TestWithParam<PrefixCase> {};

// Removal works anywhere in the text and only on the exact name followed directly by a colon.
// "Max:Max: hi Max:" loses all three and leaves " hi " with both spaces, while "max:" differs in
// case and "Maxine:" has letters before its colon.
TEST_P(OpenAIPrefixTest, RemovesEveryNameColon) {
    ChatTestScene s;
    PlayerBotConfiguration profile = TestProfile();
    profile.BotName = GetParam().botName;
    s.Ready(TestConfiguration(), profile);
    EXPECT_EQ(s.openAi->RemoveBotNamePrefix(GetParam().text), GetParam().spoken);
}

INSTANTIATE_TEST_SUITE_P(OpenAITest, OpenAIPrefixTest,
                         ::testing::Values(PrefixCase{"Max", "Max: hi", " hi"},
                                           PrefixCase{"Max", "Max:Max: hi Max:", " hi "},
                                           PrefixCase{"Max", "max: hi. Maxine: yo", "max: hi. Maxine: yo"},
                                           PrefixCase{"Ana María", "Ana María: ¿qué?", " ¿qué?"},
                                           // No name, no prefix: the colons of the answer stay.
                                           PrefixCase{std::nullopt, "Time: 10:30", "Time: 10:30"},
                                           PrefixCase{"", "Time: 10:30", "Time: 10:30"}),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace companion
