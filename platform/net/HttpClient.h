#pragma once
// The app's HTTP client. Send starts the exchange at once and completes the task on a worker thread
// with the answer (any status), or fails it with HttpError (network failure, time-out, cancellation
// through the token). Awaited from a routine or from the main thread, the caller continues on the
// main thread (see Task).
//
// Thread rules: Send may be called from any thread, concurrently.

#include "platform/async/CancellationToken.h"
#include "platform/async/Task.h"
#include "platform/net/HttpError.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

namespace companion {

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual Task<HttpResponse> Send(HttpRequest request, CancellationToken token = {}) = 0;
};

}  // namespace companion
