#pragma once
// companion-backend as a library: the HTTP server of sign-in, per-player cloud items, the
// application configuration, chat turns, and the geolocation and probe stand-ins. The program
// companion-backend runs one; the app runs one in-process on 127.0.0.1:0 when no backend address
// is configured.
//
// Routes and their rules are in backend/README.md. Every route but sign-in, /json and the probe
// needs "Authorization: bearer <token>"; the HTTP limits (body 1 MiB by default) are in
// BackendOptions::http.
//
// Thread rules: Start, Stop, IsRunning and Port may be called from any thread, also at once; Stop
// closes every connection and waits for the requests in flight. Never call Stop from inside a
// request handler. The destructor stops the server.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "backend/BackendOptions.h"

namespace companion {

class BackendServer {
public:
    static constexpr std::size_t MaxBodyBytes = 1024 * 1024;

    BackendServer();
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Opens the database, binds the address and serves from the event threads; returns the bound
    // port once connections are being accepted. Throws BackendError when the server cannot run
    // (already running, the address cannot be bound, the database cannot be opened, a responder
    // setting is refused).
    int Start(const BackendOptions& options);
    // Stops accepting, finishes the requests in flight and closes the database. Does nothing when
    // not running.
    void Stop();

    bool IsRunning() const;
    // The bound port; 0 when not running.
    int Port() const;

private:
    class Impl;

    mutable std::mutex lifecycleMutex_;
    std::unique_ptr<Impl> impl_;  // guarded by lifecycleMutex_
    std::atomic<int> port_{0};
};

}  // namespace companion
