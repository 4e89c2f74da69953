// companion-backend: runs BackendServer until SIGINT or SIGTERM.

#include <pthread.h>

#include <csignal>
#include <iostream>

#include "backend/BackendCommandLine.h"
#include "backend/BackendError.h"
#include "backend/BackendServer.h"
#include "backend/NonBlockingLogSink.h"
#include "platform/log/Log.h"

int main(int argc, char** argv) {
    using namespace companion;

    const std::vector<std::string> args(argv, argv + argc);
    const auto parsed = BackendCommandLine::Parse(args, BackendCommandLine::ProcessEnvironment());
    if (parsed.exitCode) {
        (*parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.message << std::flush;
        return *parsed.exitCode;
    }
    for (const auto& warning : parsed.warnings) {
        std::cerr << warning << '\n';
    }

    // Blocked before any thread starts, so every worker inherits the mask and only sigwait below
    // receives the stop signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Request threads log; a stderr that is read slowly or not at all must not hold them up.
    NonBlockingLogSink logSink;
    Log::SetSink(&logSink);
    BackendServer server;
    int port = 0;
    try {
        port = server.Start(parsed.options);
    } catch (const BackendError& error) {
        Log::SetSink(nullptr);
        std::cerr << "companion-backend: " << error.what() << '\n';
        return 1;
    }
    const std::string& host = parsed.options.host;
    const bool v6 = host.find(':') != std::string::npos;
    std::cout << "listening on http://" << (v6 ? "[" + host + "]" : host) << ':' << port << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    server.Stop();
    Log::SetSink(nullptr);
    return 0;
}
