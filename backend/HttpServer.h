#pragma once
// The backend's HTTP/1.1 server: event-driven on Boost.Asio with Boost.Beast's parser, so an open
// connection costs a socket and a small buffer, never a thread. A few threads run the event loop
// and the route handler runs on them; handlers the caller marks as slow (a chat turn forwarded to
// a remote model) run on a separate worker pool, so they never hold up other connections.
//
// Every limit of HttpLimits is enforced here: header section size (431), body size also for chunked
// bodies (413), header, body and idle time-outs, and connections in all and per client address.
// Requests on one connection are answered in order, also when pipelined. A request with two
// different Content-Length fields, or a control character (NUL included) in a header value, is
// refused with 400. Error answers carry the backend's JSON error shape and close the connection.
// An answer to HEAD states the Content-Length of the handler's body and sends no body.
//
// Thread rules: Start and Stop from one thread at a time (BackendServer serialises them). The
// handler is called from several threads at once. Stop closes every connection and waits for the
// handlers in flight.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "backend/HttpLimits.h"
#include "backend/ServerRequest.h"
#include "backend/ServerResponse.h"

namespace companion {

class HttpServer {
public:
    using Handler = std::function<void(const ServerRequest&, ServerResponse&)>;
    // True for a request whose handler may block for long; it then runs on the worker pool.
    using SlowRequest = std::function<bool(const ServerRequest&)>;

    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;
        HttpLimits limits;
        std::size_t eventThreads = 1;
        std::size_t workerThreads = 1;
    };

    HttpServer(Options options, Handler handler, SlowRequest slow);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts serving; returns the bound port. Throws BackendError.
    int Start();
    void Stop();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace companion
