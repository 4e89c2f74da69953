/*
 * Drives the HTTP fake through its three ways of delivery: at once, held, and from a worker
 * thread. Each test builds its own fake, so scripts and request counts do not carry over. Failures
 * are compared through a helper that turns a task's thrown error into a value.
 */
#include "tests/doubles/FakeHttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/async/CancellationTokenSource.h"

namespace companion {
namespace {

using namespace std::chrono_literals;

HttpRequest Get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

// Only HttpError is caught, so another exception type escapes and fails the test. A task that
// succeeds gives nullopt, which compares unequal to every kind.
std::optional<HttpErrorKind> ErrorKindOf(Task<HttpResponse>& task) {
    try {
        (void)task.Result();
    } catch (const HttpError& error) {
        return error.Kind();
    }
    return std::nullopt;
}

TEST(FakeHttpClientTest, AnswersFromScriptThenResponderThenFailsUnexpectedRequests) {
    FakeHttpClient http;
    auto unexpected = http.Send(Get("http://x/none"));
    EXPECT_EQ(ErrorKindOf(unexpected), HttpErrorKind::Network);

    http.EnqueueAnswer(201, "first");
    http.EnqueueError(HttpErrorKind::Timeout, "slow");
    http.SetResponder([](const HttpRequest& request) { return FakeHttpClient::Outcome::Answer(200, request.url); });
    auto first = http.Send(Get("http://x/1"));
    auto second = http.Send(Get("http://x/2"));
    // The two scripted outcomes serve the sends before this one, so it reaches the responder,
    // which echoes the URL.
    auto third = http.Send(Get("http://x/3"));
    EXPECT_EQ(first.Result().status, 201);
    EXPECT_EQ(ErrorKindOf(second), HttpErrorKind::Timeout);
    EXPECT_EQ(third.Result().body, "http://x/3");
    // The unexpected first request counts too: 1 + 3 = 4.
    EXPECT_EQ(http.RequestCount(), 4u);
    EXPECT_EQ(http.LastRequest().url, "http://x/3");
}

TEST(FakeHttpClientTest, HeldExchangeWaitsForReleaseAndCancellationWinsOverIt) {
    FakeHttpClient http;
    http.SetDelivery(FakeHttpClient::Delivery::Held);
    http.EnqueueAnswer(200, "a");
    http.EnqueueAnswer(200, "b");
    CancellationTokenSource source;
    auto cancelled = http.Send(Get("http://x/a"), source.Token());
    auto kept = http.Send(Get("http://x/b"));
    EXPECT_FALSE(cancelled.IsReady());
    EXPECT_EQ(http.HeldCount(), 2u);

    source.Cancel();
    EXPECT_EQ(ErrorKindOf(cancelled), HttpErrorKind::Cancelled);
    // Cancelling takes the exchange out of the held count, 2 to 1, so ReleaseAll below finds just
    // the second one.
    EXPECT_EQ(http.HeldCount(), 1u);
    EXPECT_EQ(http.ReleaseAll(), 1u);
    EXPECT_EQ(kept.Result().body, "b");
}

TEST(FakeHttpClientTest, WorkerThreadDeliveryCompletesOnAnotherThread) {
    FakeHttpClient http;
    http.SetDelivery(FakeHttpClient::Delivery::WorkerThread);
    http.SetResponder([](const HttpRequest&) { return FakeHttpClient::Outcome::Answer(200); });
    std::thread::id completedOn;
    // Named, so the closure outlives the coroutine that uses its captures.
    auto body = [&]() -> Task<void> {
        auto exchange = http.Send(Get("http://x/"));
        auto answer = co_await std::move(exchange);
        EXPECT_EQ(answer.status, 200);
        completedOn = std::this_thread::get_id();
    };
    auto task = body();
    ASSERT_TRUE(task.Wait(10s));
    task.Get();
    // A default thread id also differs from this one, so the check has meaning only because Wait
    // above has shown that the body ran to its end.
    EXPECT_NE(completedOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace companion
