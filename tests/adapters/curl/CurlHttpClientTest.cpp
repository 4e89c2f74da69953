/*
 * Checks the curl HTTP client with real exchanges against a loopback server, looking at both ends:
 * the answer or HttpError in the task, and the requests the server recorded. An HTTP error status
 * counts as an answer, while time-outs, cancellation, refused input and lost connections fail the
 * task with an HttpErrorKind. AnswerOf and ErrorOf wait for these two outcomes with a bound, so a
 * hang becomes a test failure. Tests that interrupt an exchange first wait until the server has
 * seen the request, so that it is really under way.
 */
#include "adapters/curl/CurlHttpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/CancellationTokenSource.h"
#include "platform/async/ThreadPool.h"
#include "tests/support/LoopbackHttpServer.h"

namespace companion {
namespace {

using namespace std::chrono_literals;

// Bounds for waiting on real threads; generous, since sanitizer builds are slow.
constexpr auto kBound = 10s;

// Members are destroyed in reverse order: the client goes first, then the pool it was given, then
// the server. Keep the client declared after the pool, or it would outlive the threads it refers
// to.
class CurlHttpClientTest : public ::testing::Test {
protected:
    // Waits for the exchange and returns its answer; fails the test when it fails or hangs.
    static HttpResponse AnswerOf(Task<HttpResponse>& task) {
        // Throws because a gtest ASSERT cannot be used in a function that returns a value; gtest
        // reports the exception as a failure of the test.
        if (!task.Wait(kBound)) throw std::runtime_error("the exchange did not complete");
        return task.Result();
    }
    // Waits for the exchange and returns the kind of its HttpError; fails the test otherwise.
    static std::optional<HttpErrorKind> ErrorOf(Task<HttpResponse>& task, std::string* message = nullptr) {
        // An empty optional equals no error kind, so the caller's EXPECT_EQ fails when the
        // exchange hangs.
        if (!task.Wait(kBound)) return std::nullopt;
        // Result rethrows the stored failure. Exceptions other than HttpError are not caught here
        // and end the test.
        try {
            (void)task.Result();
        } catch (const HttpError& error) {
            if (message) *message = error.what();
            return error.Kind();
        }
        ADD_FAILURE() << "the exchange succeeded";
        return std::nullopt;
    }

    // The path is appended to the base URL as it stands, so it must begin with a slash. Headers,
    // query, body and time-out keep their defaults until the test sets them.
    HttpRequest Request(std::string method, std::string path) const {
        HttpRequest request;
        request.method = std::move(method);
        request.url = server.BaseUrl() + path;
        return request;
    }

    LoopbackHttpServer server;
    ThreadPool pool{2};
    CurlHttpClient client{pool};
};

TEST_F(CurlHttpClientTest, AnswersStatusAndBodyAndSendsHeaders) {
    server.Handle("GET", "/hello", [](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Answer answer;
        answer.status = 201;
        answer.body = "hi there";
        return answer;
    });
    auto request = Request("GET", "/hello");
    request.headers = {{"Authorization", "bearer abc"}, {"accept", "text/plain"}};
    auto task = client.Send(request);

    const auto answer = AnswerOf(task);
    EXPECT_EQ(answer.status, 201);
    EXPECT_EQ(answer.body, "hi there");
    const auto seen = server.Requests().at(0);
    EXPECT_EQ(seen.Header("Authorization"), "bearer abc");
    EXPECT_EQ(seen.Header("accept"), "text/plain");
}

// No handler is registered for this path, so the server answers 404, and the task must still
// complete with a value.
TEST_F(CurlHttpClientTest, ErrorStatusIsAnAnswerNotAnError) {
    auto task = client.Send(Request("GET", "/nowhere"));
    const auto answer = AnswerOf(task);
    EXPECT_EQ(answer.status, 404);
    EXPECT_FALSE(answer.IsSuccess());
}

TEST_F(CurlHttpClientTest, SendsMethodAndBody) {
    const struct {
        std::string method;
        std::string body;
    } cases[] = {
        {"POST", "{\"a\":1}"},
        {"PUT", "{\"value\":\"x\"}"},
        {"DELETE", ""},
        {"POST", ""},
    };
    for (const auto& c : cases) {
        // The path is a pattern, and the handler echoes method and body, so one comparison covers
        // both: a PUT arrives back as "PUT:" followed by its JSON, and a DELETE without a body as
        // just "DELETE:".
        server.Handle(c.method, "/items/.*", [](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Answer answer;
            answer.body = request.method + ":" + request.body;
            return answer;
        });
        auto request = Request(c.method, "/items/x");
        request.body = c.body;
        request.headers = {{"Content-Type", "application/json"}};
        auto task = client.Send(request);
        EXPECT_EQ(AnswerOf(task).body, c.method + ":" + c.body) << c.method;
        EXPECT_EQ(server.Requests().back().Header("Content-Type"), "application/json");
    }
}

// For a POST with a body, libcurl adds a form content type of its own accord unless told
// otherwise; the client has to suppress that. The 404 this gets does not matter, since only the
// recorded request is examined.
TEST_F(CurlHttpClientTest, SendsNoFormContentTypeTheCallerDidNotAskFor) {
    auto request = Request("POST", "/plain");
    request.body = "text";
    auto task = client.Send(request);
    AnswerOf(task);
    EXPECT_FALSE(server.Requests().at(0).HasHeader("Content-Type"));
}

TEST_F(CurlHttpClientTest, QueryValuesTravelAsOneValueEach) {
    // Names and values hold the very characters that structure a query. Unescaped, "x&y=z#w" would
    // split into two parameters at the ampersand and lose everything from the hash on.
    const std::vector<std::pair<std::string, std::string>> query = {
        {"country", "United States"}, {"amp", "&"}, {"eq", "="}, {"hash", "#"}, {"a b", "x&y=z#w"}};
    auto request = Request("GET", "/ApplicationState");
    request.query = query;
    auto task = client.Send(request);
    AnswerOf(task);

    const auto seen = server.Requests().at(0);
    EXPECT_EQ(seen.path, "/ApplicationState");
    // The server's decoded view is sorted by key; the target shows the order sent.
    auto sent = query;
    auto received = seen.query;
    std::sort(sent.begin(), sent.end());
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, sent);
    // The raw target also shows that a space travels as %20, not as a plus sign.
    EXPECT_EQ(seen.target, "/ApplicationState?country=United%20States&amp=%26&eq=%3D&hash=%23&a%20b=x%26y%3Dz%23w");
}

TEST_F(CurlHttpClientTest, SlowAnswerPastTheTimeOutFailsWithTimeout) {
    server.Handle("GET", "/slow", [](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Answer answer;
        // Half a second longer than the request's time-out of 1000 ms, so the answer cannot arrive
        // in time.
        answer.delay = 1500ms;
        return answer;
    });
    auto request = Request("GET", "/slow");
    request.timeout = 1000ms;
    auto task = client.Send(request);
    EXPECT_EQ(ErrorOf(task), HttpErrorKind::Timeout);
}

TEST_F(CurlHttpClientTest, CancellationFailsAtOnceAndAbortsTheTransfer) {
    // Thirty seconds of trickled body: only an abort ends it sooner.
    server.Handle("GET", "/stream", [](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Answer answer;
        answer.body = std::string(300, 'x');
        answer.trickleChunks = 30;
        answer.trickleInterval = 1000ms;
        return answer;
    });
    CancellationTokenSource source;
    auto task = client.Send(Request("GET", "/stream"), source.Token());
    ASSERT_TRUE(server.WaitForRequests(1, kBound));
    // The body is still trickling in, so the cancellation below hits a transfer in progress.
    EXPECT_FALSE(task.IsReady());

    source.Cancel();
    // Failed on the cancelling thread, before Cancel returned.
    ASSERT_TRUE(task.IsReady());
    EXPECT_EQ(ErrorOf(task), HttpErrorKind::Cancelled);
    // The failed task alone would not prove that the transfer ended; the server seeing its client
    // leave does.
    EXPECT_TRUE(server.WaitForClientGone(kBound));
}

TEST_F(CurlHttpClientTest, TokenCancelledBeforeSendSendsNothing) {
    CancellationTokenSource source;
    source.Cancel();
    auto task = client.Send(Request("GET", "/hello"), source.Token());
    EXPECT_EQ(ErrorOf(task), HttpErrorKind::Cancelled);
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(CurlHttpClientTest, RefusedConnectionFailsWithNetwork) {
    int closedPort = 0;
    {
        // Lives just long enough to be given a port; once it is destroyed, nothing should listen
        // there and a connection is refused.
        LoopbackHttpServer gone;
        closedPort = gone.Port();
    }
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/probe";
    auto task = client.Send(request);
    EXPECT_EQ(ErrorOf(task), HttpErrorKind::Network);
}

TEST_F(CurlHttpClientTest, RefusesWhatCouldAddHeadersOrLeaveHttp) {
    const struct {
        std::string name;
        // In order: a line break in the value, a line break in the name, a colon in the name, and
        // an empty name. Passed on as they are, the first two would start a header line of their
        // own.
        std::string value;
    } headers[] = {{"X-Test", "a\r\nInjected: 1"}, {"X-Test\r\nInjected", "1"}, {"Bad:Name", "1"}, {"", "1"}};
    for (const auto& header : headers) {
        auto request = Request("GET", "/hello");
        request.headers = {{header.name, header.value}};
        auto task = client.Send(request);
        std::string message;
        EXPECT_EQ(ErrorOf(task, &message), HttpErrorKind::Network) << header.name;
        EXPECT_EQ(message.find("Injected: 1"), std::string::npos) << "the refused value must not be quoted";
    }
    // libcurl can handle the file and ftp schemes itself, so the client must limit it to HTTP.
    for (const std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "not a url"}) {
        HttpRequest request;
        request.url = url;
        auto task = client.Send(request);
        EXPECT_EQ(ErrorOf(task), HttpErrorKind::Network) << url;
    }
    // Refused requests must fail before anything is sent, not after.
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(CurlHttpClientTest, SlowExchangeDoesNotHoldUpOthers) {
    server.Handle("GET", "/slow", [](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Answer answer;
        answer.delay = 60s;
        return answer;
    });
    CancellationTokenSource source;
    auto slow = client.Send(Request("GET", "/slow"), source.Token());
    ASSERT_TRUE(server.WaitForRequests(1, kBound));

    std::vector<Task<HttpResponse>> fast;
    // Five requests against a pool of two threads: if the slow exchange blocked the transfers,
    // these would miss the 10 s bound while it waits out its 60 s.
    for (int i = 0; i < 5; ++i) fast.push_back(client.Send(Request("GET", "/fast/" + std::to_string(i))));
    for (auto& task : fast) EXPECT_EQ(AnswerOf(task).status, 404);
    EXPECT_FALSE(slow.IsReady());
    // Ends the slow exchange now instead of leaving it to run for a minute.
    source.Cancel();
    EXPECT_EQ(ErrorOf(slow), HttpErrorKind::Cancelled);
}

// Uses no fixture, because the client has to be destroyed in the middle of the test while the pool
// and the server live on.
TEST(CurlHttpClientShutdownTest, DestroyingTheClientFailsExchangesInFlight) {
    LoopbackHttpServer server;
    server.Handle("GET", "/slow", [](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Answer answer;
        answer.delay = 60s;
        return answer;
    });
    ThreadPool pool(1);
    // Declared outside the block so that it outlives the client and can still be asked for its
    // outcome.
    Task<HttpResponse> task;
    {
        CurlHttpClient client(pool);
        HttpRequest request;
        request.url = server.BaseUrl() + "/slow";
        task = client.Send(request);
        ASSERT_TRUE(server.WaitForRequests(1, kBound));
    }
    ASSERT_TRUE(task.Wait(kBound));
    try {
        (void)task.Result();
        ADD_FAILURE() << "the exchange succeeded";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.Kind(), HttpErrorKind::Network);
    }
}

}  // namespace
}  // namespace companion
