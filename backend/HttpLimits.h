#pragma once
// What the HTTP layer allows one client and all of them: sizes, time-outs and connection counts.
// Every limit is a command-line flag; the defaults are safe for a public deployment. A plain value.

#include <chrono>
#include <cstddef>

namespace companion {

struct HttpLimits {
    // The request line and header fields together; more answers 431 and closes the connection.
    std::size_t headerBytes = 64 * 1024;
    // The decoded body, also when it arrives chunked; more answers 413 and closes the connection.
    std::size_t bodyBytes = 1024 * 1024;
    // From the first byte of a request to the end of its header section.
    std::chrono::milliseconds headerTimeout{10000};
    // From the end of the header section to the end of the body, and for writing an answer.
    std::chrono::milliseconds bodyTimeout{30000};
    // How long a connection may wait for its next request (also for its first one).
    std::chrono::milliseconds idleTimeout{30000};
    // Open connections in all, and from one client address; a connection over either is closed at
    // once. Many players may share an address behind a carrier's NAT, so the per-address limit is
    // far above what one app opens.
    std::size_t maxConnections = 10000;
    std::size_t maxConnectionsPerAddress = 256;
};

}  // namespace companion
