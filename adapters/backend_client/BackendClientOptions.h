#pragma once
// Where and how the backend client reaches companion-backend's sign-in and cloud routes. A plain
// value, read once by BackendSession.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace companion {

struct BackendClientOptions {
    // The backend's origin, "https://host[:port]" (or http on loopback); a trailing "/" is ignored.
    std::string baseUrl;
    // The session token file (SessionTokenFile).
    std::filesystem::path sessionTokenFile;
    // Each HTTP exchange of a sign-in or a cloud call.
    std::chrono::milliseconds requestTimeout{15000};
    // An access token this close to its expiry is renewed before use.
    std::chrono::seconds renewalMargin{30};
    // The clock access-token expiry is measured on; empty: the steady clock. Tests give a manual one.
    std::function<std::chrono::steady_clock::time_point()> clock;
};

}  // namespace companion
