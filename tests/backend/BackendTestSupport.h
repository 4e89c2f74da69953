#pragma once
// Helpers shared by the backend tests: a temporary folder, a manual clock, an in-process backend on
// a loopback port with an HTTP client, and a raw request for what httplib's client will not send.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "backend/BackendOptions.h"
#include "backend/BackendServer.h"

namespace companion::testing {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("companion-backend-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Wall-clock seconds that only move when a test says so; read from the server's worker threads.
class ManualClock {
public:
    static constexpr std::int64_t Start = 1'700'000'000;

    BackendClock Clock() {
        return [this] { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds_.load())); };
    }
    void Advance(std::chrono::seconds by) { seconds_ += by.count(); }

private:
    std::atomic<std::int64_t> seconds_{Start};
};

inline nlohmann::json ParseJson(const std::string& text) { return nlohmann::json::parse(text); }

inline httplib::Headers Bearer(const std::string& token) { return {{"Authorization", "bearer " + token}}; }

// Percent-encodes every byte but unreserved ones, as a client puts an opaque key in a path.
inline std::string EncodePathSegment(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

struct SignedIn {
    std::string playerId;
    std::string accessToken;
    std::string sessionToken;
};

// A backend on 127.0.0.1:0 over a database in its own folder, with a manual clock.
class BackendFixture : public ::testing::Test {
protected:
    void SetUp() override { StartBackend(); }
    void TearDown() override { server_.Stop(); }

    // Tests that need other options set them before calling this again.
    void StartBackend() {
        server_.Stop();
        options_.databasePath = folder_.Path() / "backend.db";
        options_.clock = clock_.Clock();
        options_.threadCount = 8;
        port_ = server_.Start(options_);
    }

    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(std::chrono::seconds(30));
        return client;
    }

    SignedIn SignIn(const std::string& sessionToken = {}) {
        auto client = Client();
        const std::string body = sessionToken.empty() ? "{}" : nlohmann::json{{"sessionToken", sessionToken}}.dump();
        const auto answer = client.Post("/auth/anonymous", body, "application/json");
        if (!answer || answer->status != 200) {
            ADD_FAILURE() << "sign-in failed: " << (answer ? answer->body : httplib::to_string(answer.error()));
            return {};
        }
        const auto json = ParseJson(answer->body);
        return {json["playerId"], json["accessToken"], json["sessionToken"]};
    }

    TemporaryFolder folder_;
    ManualClock clock_;
    BackendOptions options_;
    BackendServer server_;
    int port_ = 0;
};

// Sends bytes as they are and returns the whole answer; for requests httplib's client does not
// produce (a DELETE without Content-Length). The server closes the connection after the answer.
inline std::string RawRequest(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return {};
    }
    timeval bound{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    for (;;) {
        const auto got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return answer;
}

}  // namespace companion::testing
