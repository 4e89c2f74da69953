#pragma once
// Drives one route of an HTTP server with a number of client threads, each holding one keep-alive
// connection and sending its next request as soon as the previous answer arrived (a closed loop),
// and reports throughput, latency percentiles and errors. Used by the load tool in bench/backend
// and, bounded by a request count, by the load test.
//
// Run blocks until every client is done; it may be called from any thread. An answer counts as an
// error when it does not arrive or its status is not the expected one.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace companion {

class LoadGenerator {
public:
    struct Target {
        std::string method = "GET";  // GET, POST or PUT
        std::string path;
        std::string body;
        std::string bearerToken;  // empty: no Authorization header
        int expectedStatus = 200;
    };

    struct Settings {
        std::string host = "127.0.0.1";
        int port = 0;
        int connections = 50;
        // A client stops after this long, or after this many requests, whichever comes first; at
        // least one of the two must be set.
        std::optional<std::chrono::milliseconds> duration;
        std::optional<std::int64_t> requestsPerConnection;
    };

    struct Report {
        std::int64_t requests = 0;
        std::int64_t errors = 0;
        double seconds = 0;
        double requestsPerSecond = 0;
        std::chrono::microseconds p50{0};
        std::chrono::microseconds p99{0};
        std::chrono::microseconds max{0};
        std::string firstError;  // empty when there was none
    };

    static Report Run(const Settings& settings, const Target& target);
};

}  // namespace companion
