/*
 * Answers HTTP requests without a network. Send records the request, picks its outcome from the
 * script, the responder or a default error, links the cancellation token and then delivers at
 * once, on the worker thread or on release. An Exchange carries the outcome from Send to Deliver
 * and is shared with the queue or worker that delivers it. The mutex guards the script, settings,
 * records and held queue, and is never kept while a task is completed or a responder runs.
 */
#include "tests/doubles/FakeHttpClient.h"

#include <stdexcept>
#include <utility>

#include "platform/async/CancellationRegistration.h"
#include "platform/async/TaskCompletionSource.h"

namespace companion {

// One exchange in flight. Whoever completes the task first (delivery or cancellation) wins; the
// completion source arbitrates, so no lock is needed here.
struct FakeHttpClient::Exchange {
    TaskCompletionSource<HttpResponse> completion;
    // Filled in by Send before the exchange is handed to a worker or the held queue, and just read
    // from then on.
    Outcome outcome;
    // Stored here so that the registration lasts as long as the exchange.
    CancellationRegistration cancelled;
};

// A set response is what marks an answer; Deliver treats an outcome without one as an error. An
// HTTP status such as 500 is therefore still a result, not an exception.
FakeHttpClient::Outcome FakeHttpClient::Outcome::Answer(long status, std::string body) {
    Outcome outcome;
    outcome.response = HttpResponse{status, std::move(body)};
    return outcome;
}

FakeHttpClient::Outcome FakeHttpClient::Outcome::Error(HttpErrorKind kind, std::string message) {
    Outcome outcome;
    outcome.errorKind = kind;
    outcome.errorMessage = std::move(message);
    return outcome;
}

FakeHttpClient::FakeHttpClient() : worker_(std::make_unique<ThreadPool>(1)) {}

FakeHttpClient::~FakeHttpClient() {
    // Lets queued deliveries finish while every other member is still alive.
    worker_.reset();
}

// Send copies the mode, so a change applies to later requests and leaves those already held or
// posted as they are.
void FakeHttpClient::SetDelivery(Delivery delivery) {
    std::lock_guard lock(mutex_);
    delivery_ = delivery;
}

void FakeHttpClient::Enqueue(Outcome outcome) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(outcome));
}

void FakeHttpClient::EnqueueAnswer(long status, std::string body) { Enqueue(Outcome::Answer(status, std::move(body))); }

void FakeHttpClient::EnqueueError(HttpErrorKind kind, std::string message) {
    Enqueue(Outcome::Error(kind, std::move(message)));
}

void FakeHttpClient::SetResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

// Scripted outcomes come first and are used once; the responder serves when the script is empty.
// With neither, the error names the method and URL, so a forgotten script shows up in the test.
FakeHttpClient::Outcome FakeHttpClient::NextOutcome(const HttpRequest& request) {
    Responder responder;
    {
        std::lock_guard lock(mutex_);
        if (!script_.empty()) {
            Outcome next = std::move(script_.front());
            script_.pop_front();
            return next;
        }
        responder = responder_;
    }
    // Called outside the lock: a responder may inspect the fake.
    if (responder) return responder(request);
    return Outcome::Error(HttpErrorKind::Network,
                          "FakeHttpClient: no answer scripted for " + request.method + " " + request.url);
}

// If a cancellation has already completed the task, the Try call changes nothing.
void FakeHttpClient::Deliver(const std::shared_ptr<Exchange>& exchange) {
    const Outcome& outcome = exchange->outcome;
    if (outcome.response) {
        exchange->completion.TrySetResult(*outcome.response);
    } else {
        exchange->completion.TrySetException(
            std::make_exception_ptr(HttpError(outcome.errorKind, outcome.errorMessage)));
    }
}

Task<HttpResponse> FakeHttpClient::Send(HttpRequest request, CancellationToken token) {
    auto exchange = std::make_shared<Exchange>();
    auto task = exchange->completion.GetTask();
    Delivery delivery;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        delivery = delivery_;
    }
    // Wakes WaitForRequests once the request is recorded, which is before its outcome is chosen or
    // delivered.
    requestArrived_.notify_all();

    // Chosen before the token is looked at, so a request that is already cancelled still uses up a
    // scripted outcome.
    exchange->outcome = NextOutcome(request);
    // Runs at once, inside this constructor, when the token is already cancelled.
    std::weak_ptr<Exchange> weak = exchange;
    // The callback holds a weak pointer because the exchange owns this registration; a shared one
    // could form a cycle that keeps both alive.
    exchange->cancelled = CancellationRegistration(token, [weak] {
        if (auto alive = weak.lock()) {
            alive->completion.TrySetException(
                std::make_exception_ptr(HttpError(HttpErrorKind::Cancelled, "The request was cancelled.")));
        }
    });
    // A token cancelled beforehand ends here: the request is recorded but is neither posted nor
    // held.
    if (exchange->completion.IsCompleted()) return task;

    switch (delivery) {
        case Delivery::Synchronous:
            Deliver(exchange);
            break;
        case Delivery::WorkerThread:
            worker_->Post([exchange] { Deliver(exchange); });
            break;
        case Delivery::Held: {
            std::lock_guard lock(mutex_);
            held_.push_back(exchange);
            break;
        }
    }
    return task;
}

std::vector<HttpRequest> FakeHttpClient::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t FakeHttpClient::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

HttpRequest FakeHttpClient::LastRequest() const {
    std::lock_guard lock(mutex_);
    // Without this check, back() on an empty vector would be undefined behaviour.
    if (requests_.empty()) throw std::logic_error("FakeHttpClient: no request was sent.");
    return requests_.back();
}

bool FakeHttpClient::WaitForRequests(std::size_t count, std::chrono::milliseconds bound) const {
    std::unique_lock lock(mutex_);
    // The predicate is tested before waiting, so requests that have already arrived return true at
    // once, and a spurious wake-up does not end the wait. False means the bound passed with too
    // few.
    return requestArrived_.wait_for(lock, bound, [&] { return requests_.size() >= count; });
}

std::size_t FakeHttpClient::HeldCount() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& exchange : held_) {
        // A cancelled exchange stays in the queue until a release pops it, so the queue's size
        // could be too high: three held with one cancelled count as 2.
        if (!exchange->completion.IsCompleted()) ++count;
    }
    return count;
}

bool FakeHttpClient::ReleaseNext() {
    std::shared_ptr<Exchange> next;
    {
        std::lock_guard lock(mutex_);
        // Cancelled exchanges are already complete; skip them.
        while (!held_.empty() && !next) {
            auto front = std::move(held_.front());
            held_.pop_front();
            if (!front->completion.IsCompleted()) next = std::move(front);
        }
    }
    if (!next) return false;
    // Delivered outside the lock, because a continuation may send the next request. A cancellation
    // that slips in just before this wins the task, and the call still returns true.
    Deliver(next);
    return true;
}

// Runs until the queue has nothing left to deliver, so requests that become held during the loop
// are released and counted too.
std::size_t FakeHttpClient::ReleaseAll() {
    std::size_t released = 0;
    while (ReleaseNext()) ++released;
    return released;
}

}  // namespace companion
