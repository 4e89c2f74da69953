#pragma once
// FakeHttpClient: an HttpClient for tests. It records every request and answers from a script the
// test writes: scripted outcomes are used first, in order; then the responder function, when one is
// set; otherwise the exchange fails with a Network error naming the request, so a test never hangs
// on a request it did not expect.
//
// Delivery, chosen by the test:
// - Synchronous (the default): Send completes its task before it returns.
// - WorkerThread: the fake's own worker thread completes the task, as the real client does; use
//   WaitForRequests / the task's Wait with a bound to meet it.
// - Held: answers wait until the test calls ReleaseNext / ReleaseAll (a delay under test control).
//   ReleaseNext completes on the releasing thread.
// A token that is cancelled before the answer is delivered fails the exchange with a Cancelled
// HttpError on the cancelling thread, and the later delivery is dropped; a token cancelled before
// Send fails it at once. This mirrors the real adapter.
//
// Thread rules: every method may be called from any thread. Tasks are never completed while the
// fake's lock is held, so a continuation may call Send again.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/ThreadPool.h"
#include "platform/net/HttpClient.h"

namespace companion {

class FakeHttpClient final : public HttpClient {
public:
    enum class Delivery { Synchronous, WorkerThread, Held };

    // One scripted result: an answer, or an error of the given kind.
    struct Outcome {
        std::optional<HttpResponse> response;
        HttpErrorKind errorKind = HttpErrorKind::Network;
        std::string errorMessage;

        static Outcome Answer(long status, std::string body = {});
        static Outcome Error(HttpErrorKind kind, std::string message);
    };
    using Responder = std::function<Outcome(const HttpRequest&)>;

    FakeHttpClient();
    ~FakeHttpClient() override;
    FakeHttpClient(const FakeHttpClient&) = delete;
    FakeHttpClient& operator=(const FakeHttpClient&) = delete;

    Task<HttpResponse> Send(HttpRequest request, CancellationToken token = {}) override;

    void SetDelivery(Delivery delivery);
    // Appends to the script.
    void Enqueue(Outcome outcome);
    void EnqueueAnswer(long status, std::string body = {});
    void EnqueueError(HttpErrorKind kind, std::string message);
    // Answers every request the script does not cover (for example by URL).
    void SetResponder(Responder responder);

    // Every request sent so far, in order.
    std::vector<HttpRequest> Requests() const;
    std::size_t RequestCount() const;
    // The last request; throws std::logic_error when none was sent.
    HttpRequest LastRequest() const;
    // Blocks until at least `count` requests were sent, or the bound passes; true when they were.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds bound) const;

    // Held exchanges not yet delivered or cancelled.
    std::size_t HeldCount() const;
    // Delivers the oldest held exchange; false when none is held.
    bool ReleaseNext();
    // Delivers every held exchange, oldest first; returns how many.
    std::size_t ReleaseAll();

private:
    struct Exchange;

    Outcome NextOutcome(const HttpRequest& request);
    static void Deliver(const std::shared_ptr<Exchange>& exchange);

    mutable std::mutex mutex_;
    mutable std::condition_variable requestArrived_;
    std::vector<HttpRequest> requests_;           // guarded by mutex_
    std::deque<Outcome> script_;                  // guarded by mutex_
    Responder responder_;                         // guarded by mutex_
    Delivery delivery_ = Delivery::Synchronous;   // guarded by mutex_
    std::deque<std::shared_ptr<Exchange>> held_;  // guarded by mutex_
    // Last member: destroyed first, so its worker finishes before the rest goes.
    std::unique_ptr<ThreadPool> worker_;
};

}  // namespace companion
