#pragma once
// Helpers of the cloud speech tests: a listener on loopback that accepts connections and drops
// them at once (a connection the service dropped), and the speech configuration the tests use.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "platform/async/Task.h"
#include "platform/speech/SpeechConfig.h"
#include "tests/support/LoopbackHttpServer.h"

namespace companion::test {

class DroppingListener {
public:
    DroppingListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stopping_) {
                const int client = ::accept(fd_, nullptr, nullptr);
                if (client < 0) break;
                char buffer[256];
                (void)::recv(client, buffer, sizeof buffer, 0);
                ::close(client);
            }
        });
    }
    ~DroppingListener() {
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// A loopback port nothing listens on.
inline int UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The task's result, waited for with a bound on the test's own thread.
template <class T>
T Await(Task<T> task) {
    if (!task.Wait(std::chrono::seconds(20))) throw std::runtime_error("the task did not complete in time");
    return std::move(task).Get();
}

inline void Await(Task<void> task) {
    if (!task.Wait(std::chrono::seconds(20))) throw std::runtime_error("the task did not complete in time");
}

// Copies, not moves: GCC 12 at -O2 misreads a moved string here as out of bounds (-Warray-bounds).
inline LoopbackHttpServer::Answer Reply(int status, const std::string& body, const std::string& contentType) {
    LoopbackHttpServer::Answer answer;
    answer.status = status;
    answer.body = body;
    answer.contentType = contentType;
    return answer;
}

inline constexpr const char* TestKey = "test-subscription-key-0123456789";

inline SpeechConfig CloudConfig(const std::string& language = "en-US") {
    SpeechConfig config = SpeechConfig::FromSubscription(TestKey, "westeurope");
    config.SpeechSynthesisLanguage = language;
    config.SpeechRecognitionLanguage = language;
    return config;
}

}  // namespace companion::test
