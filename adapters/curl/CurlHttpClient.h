#pragma once
// CurlHttpClient: the app's HttpClient on libcurl. One transfer thread drives a curl multi handle
// for every exchange at once; finished exchanges are completed on the app's thread pool, so a
// continuation that runs long (a chat turn goes on to synthesis) never stalls other transfers.
//
// - TLS: peer and host verification are on, against the system's certificate store.
// - Only http and https are spoken; redirects are not followed (a redirect is an answer).
// - Query values (and keys) are percent-encoded here with curl's escaping, so a value holding a
//   space, "&", "=" or "#" travels as one value.
// - A request's time-out bounds the whole exchange and fails it with HttpErrorKind::Timeout.
// - Cancelling the token fails the task at once with HttpErrorKind::Cancelled and aborts the
//   transfer: the transfer thread drops the handle and closes its connection.
// - A header name or value holding CR or LF, or a name holding ':', is refused (Network error)
//   rather than sent, so outside text cannot add headers.
// - Error messages name the method and URL, never a header or the body (they carry tokens).
//
// Thread rules: Send may be called from any thread, concurrently. The pool must outlive the client.
// Destroying the client fails every exchange still running with a Network error and joins the
// transfer thread; never destroy it from a continuation of one of its own exchanges.

#include <memory>
#include <thread>

#include "platform/async/ThreadPool.h"
#include "platform/net/HttpClient.h"

namespace companion {

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(ThreadPool& completions);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    Task<HttpResponse> Send(HttpRequest request, CancellationToken token = {}) override;

private:
    struct Exchange;
    struct Shared;

    void TransferLoop();

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace companion
