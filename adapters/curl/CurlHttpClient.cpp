/*
 * Runs HTTP exchanges for many callers on one thread. Send checks the request, prepares a curl
 * handle and its buffers in an Exchange, registers for cancellation, queues the exchange under the
 * shared mutex and wakes the transfer thread. TransferLoop moves queued exchanges into its own
 * map, applies aborts, lets curl progress and posts outcomes to the pool. Cancellation and the
 * transfer may both try to settle a task, so both use Try calls and the first wins. Exchanges must
 * be destroyed with the mutex free, and before the multi handle.
 */
#include "adapters/curl/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "adapters/curl/UrlEscape.h"
#include "platform/async/CancellationRegistration.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/log/Log.h"

namespace companion {
namespace {

// How long the transfer thread sleeps in curl when nothing happens; a wake-up cuts it short.
constexpr int kIdlePollMilliseconds = 1000;

void InitializeCurlOnce() {
    static std::once_flag once;
    // A throw leaves the flag unset, so the next client constructed tries the initialisation
    // again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl could not be initialised.");
    });
}

bool IsTokenChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsValidHeaderName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), IsTokenChar);
}

bool IsValidHeaderValue(const std::string& value) {
    // The explicit length 3 keeps the zero byte in the search set; built from the bare literal,
    // the string would end before it.
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool IsValidMethod(const std::string& method) { return IsValidHeaderName(method); }

std::exception_ptr MakeError(HttpErrorKind kind, const std::string& message) {
    return std::make_exception_ptr(HttpError(kind, message));
}

bool HasHeader(const HttpRequest& request, std::string_view name) {
    return std::any_of(request.headers.begin(), request.headers.end(), [&](const auto& header) {
        return header.first.size() == name.size() &&
               std::equal(name.begin(), name.end(), header.first.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    });
}

}  // namespace

// One exchange. Built on the sending thread, then owned by the transfer thread; curl touches its
// buffers only on the transfer thread.
struct CurlHttpClient::Exchange {
    std::uint64_t id = 0;
    std::string description;  // "GET http://host/path?query": for error messages
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string url;
    // curl holds raw pointers to both bodies and to errorBuffer, so they must stay put while easy
    // exists; moving the unique_ptr from queue to map leaves their addresses unchanged.
    std::string requestBody;
    std::string responseBody;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    TaskCompletionSource<HttpResponse> completion;
    CancellationRegistration cancelled;

    ~Exchange() {
        // First, so a cancellation callback is neither running nor able to start.
        cancelled.Reset();
        // The handle still refers to the header list, so it is cleaned up before the list is
        // freed.
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

// Meeting point of the sending threads, the cancellation callbacks and the transfer thread. The
// first two add to incoming and aborts, the third empties them. While the loop runs, other threads
// may touch multi only through Wake.
struct CurlHttpClient::Shared {
    explicit Shared(ThreadPool& completions) : pool(completions) {}

    ThreadPool& pool;
    CURLM* multi = nullptr;
    std::atomic<std::uint64_t> nextId{1};

    std::mutex mutex;
    std::deque<std::unique_ptr<Exchange>> incoming;  // guarded by mutex
    std::vector<std::uint64_t> aborts;               // guarded by mutex
    bool stopping = false;                           // guarded by mutex

    // A wake-up sent while the transfer thread is not polling ends its next poll at once, so work
    // queued just after the loop emptied the queues does not wait out the idle second.
    void Wake() { curl_multi_wakeup(multi); }
};

namespace {

size_t WriteBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

}  // namespace

CurlHttpClient::CurlHttpClient(ThreadPool& completions) : shared_(std::make_shared<Shared>(completions)) {
    InitializeCurlOnce();
    shared_->multi = curl_multi_init();
    if (!shared_->multi) throw std::runtime_error("libcurl could not create a multi handle.");
    thread_ = std::thread([this] { TransferLoop(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->Wake();
    // The loop fails and removes its remaining exchanges before it ends, so no easy handle is
    // attached when the multi handle is cleaned up.
    thread_.join();
    curl_multi_cleanup(shared_->multi);
}

Task<HttpResponse> CurlHttpClient::Send(HttpRequest request, CancellationToken token) {
    const std::string description = request.method + " " + request.url;
    if (token.IsCancellationRequested()) {
        return Task<HttpResponse>::FromException(MakeError(HttpErrorKind::Cancelled, description + ": cancelled"));
    }
    // The method goes into the request line as given, so one with a space or line break in it,
    // such as "GET /x", is refused.
    if (!IsValidMethod(request.method)) {
        return Task<HttpResponse>::FromException(
            MakeError(HttpErrorKind::Network, "Refused an HTTP request with an invalid method."));
    }
    for (const auto& [name, value] : request.headers) {
        if (!IsValidHeaderName(name) || !IsValidHeaderValue(value)) {
            // The value is not quoted: it may be a credential.
            return Task<HttpResponse>::FromException(
                MakeError(HttpErrorKind::Network, description + ": refused a malformed header \"" +
                                                      (IsValidHeaderName(name) ? name : std::string("?")) + "\""));
        }
    }

    auto exchange = std::make_unique<Exchange>();
    // Ids only need to be unique, so relaxed order suffices; as they are not reused, a late abort
    // cannot hit another exchange.
    exchange->id = shared_->nextId.fetch_add(1, std::memory_order_relaxed);
    exchange->url = UrlEscape::WithQuery(request.url, request.query);
    exchange->description = request.method + " " + exchange->url;
    exchange->requestBody = std::move(request.body);
    exchange->easy = curl_easy_init();
    if (!exchange->easy) {
        return Task<HttpResponse>::FromException(MakeError(HttpErrorKind::Network, description + ": out of resources"));
    }

    CURL* easy = exchange->easy;
    curl_easy_setopt(easy, CURLOPT_URL, exchange->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Companion/0.1");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange->responseBody);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, exchange->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, exchange.get());
    if (request.timeout) {
        // 0 would mean "no time-out" to curl.
        const long ms = std::max<long>(1, static_cast<long>(request.timeout->count()));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, ms);
    }

    // HEAD needs curl's own mode, or curl would wait for a body that never comes. In the last
    // branch a DELETE without a body only replaces the method name, an empty POST, PUT or PATCH
    // still sends a body of length 0, and a GET with a body sends it under its own name.
    const bool hasBody = !exchange->requestBody.empty();
    if (request.method == "GET" && !hasBody) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (hasBody || request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
            // curl does not copy this buffer, hence its place in the exchange. The explicit size
            // lets zero bytes through, which would otherwise end the body.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, exchange->requestBody.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange->requestBody.size()));
        }
    }

    for (const auto& [name, value] : request.headers) {
        // "Name;" is curl's way to send a header with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        exchange->headers = curl_slist_append(exchange->headers, line.c_str());
    }
    // No "Expect: 100-continue" round trip, and no form content type the caller did not ask for.
    exchange->headers = curl_slist_append(exchange->headers, "Expect:");
    if (!HasHeader(request, "Content-Type")) exchange->headers = curl_slist_append(exchange->headers, "Content-Type:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, exchange->headers);

    // Taken now, because once the exchange is queued the transfer thread may finish and destroy it
    // before Send returns.
    auto task = exchange->completion.GetTask();
    // The task fails at once; the transfer thread then drops the handle, which closes its
    // connection. The registration lives in the exchange, which dies before the shared state.
    Shared* shared = shared_.get();
    // Registered before the exchange is queued, while this thread still owns it. The callback
    // holds the id and copies, never the exchange itself, and the loop ignores an id that is not
    // running.
    exchange->cancelled = CancellationRegistration(token, [shared, id = exchange->id, completion = exchange->completion,
                                                           description = exchange->description]() mutable {
        {
            std::lock_guard lock(shared->mutex);
            shared->aborts.push_back(id);
        }
        shared->Wake();
        completion.TrySetException(MakeError(HttpErrorKind::Cancelled, description + ": cancelled"));
    });

    {
        std::lock_guard lock(shared_->mutex);
        shared_->incoming.push_back(std::move(exchange));
    }
    shared_->Wake();
    return task;
}

void CurlHttpClient::TransferLoop() {
    Shared& shared = *shared_;
    std::map<std::uint64_t, std::unique_ptr<Exchange>> running;

    // Copies the completion, so the exchange may be dropped before the pool gets to it. If a
    // cancellation has settled the task already, the Try call changes nothing.
    auto complete = [&shared](Exchange& exchange, std::exception_ptr error, HttpResponse response) {
        // On the pool, never here: a continuation may run long.
        shared.pool.Post([completion = exchange.completion, error, response = std::move(response)]() mutable {
            if (error) {
                completion.TrySetException(error);
            } else {
                completion.TrySetResult(std::move(response));
            }
        });
    };
    // Detaches the easy handle before the exchange's destructor cleans it up. The iterator must
    // point at an entry, and the mutex must be free because erasing runs that destructor.
    auto drop = [&](std::map<std::uint64_t, std::unique_ptr<Exchange>>::iterator it) {
        curl_multi_remove_handle(shared.multi, it->second->easy);
        running.erase(it);
    };

    for (;;) {
        std::deque<std::unique_ptr<Exchange>> incoming;
        std::vector<std::uint64_t> aborts;
        bool stopping;
        {
            // Both queues are taken under one lock, and incoming is handled before aborts: an
            // exchange queued and cancelled since the last round is either skipped as completed or
            // already in running when its abort looks for it.
            std::lock_guard lock(shared.mutex);
            incoming.swap(shared.incoming);
            aborts.swap(shared.aborts);
            stopping = shared.stopping;
        }
        for (auto& exchange : incoming) {
            if (exchange->completion.IsCompleted()) {
                // Cancelled before it started; nothing to abort.
                continue;
            }
            const auto id = exchange->id;
            if (curl_multi_add_handle(shared.multi, exchange->easy) != CURLM_OK) {
                complete(*exchange, MakeError(HttpErrorKind::Network, exchange->description + ": could not start"), {});
                continue;
            }
            running.emplace(id, std::move(exchange));
        }
        // Exchanges are destroyed here, outside the lock: their registrations may be waiting for a
        // cancellation callback, and that callback takes the lock.
        incoming.clear();
        for (const auto id : aborts) {
            if (auto it = running.find(id); it != running.end()) drop(it);
        }
        // Tested only after incoming has been merged, so the shutdown code below fails those
        // exchanges too.
        if (stopping) break;

        int stillRunning = 0;
        curl_multi_perform(shared.multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(shared.multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            Exchange* exchange = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &exchange);
            // Copied out because message is no longer valid once drop removes the handle.
            const CURLcode result = message->data.result;
            // CURLE_OK says only that an answer arrived in full: a 404 or a redirect completes the
            // task as a result with that status.
            if (result == CURLE_OK) {
                long status = 0;
                curl_easy_getinfo(exchange->easy, CURLINFO_RESPONSE_CODE, &status);
                complete(*exchange, nullptr, HttpResponse{status, std::move(exchange->responseBody)});
            } else {
                const std::string detail =
                    exchange->errorBuffer[0] != '\0' ? exchange->errorBuffer : curl_easy_strerror(result);
                const auto kind = result == CURLE_OPERATION_TIMEDOUT ? HttpErrorKind::Timeout : HttpErrorKind::Network;
                complete(*exchange, MakeError(kind, exchange->description + ": " + detail), {});
            }
            drop(running.find(exchange->id));
        }
        curl_multi_poll(shared.multi, nullptr, 0, kIdlePollMilliseconds, nullptr);
    }

    // Shutting down: nothing that is still running will get an answer.
    std::deque<std::unique_ptr<Exchange>> leftover;
    {
        // Send may have queued more since the loop last emptied the queue; without this step those
        // tasks would be left unanswered.
        std::lock_guard lock(shared.mutex);
        leftover.swap(shared.incoming);
    }
    for (auto& exchange : leftover) {
        complete(*exchange, MakeError(HttpErrorKind::Network, exchange->description + ": the HTTP client shut down"),
                 {});
    }
    leftover.clear();
    while (!running.empty()) {
        auto it = running.begin();
        complete(*it->second,
                 MakeError(HttpErrorKind::Network, it->second->description + ": the HTTP client shut down"), {});
        drop(it);
    }
}

}  // namespace companion
