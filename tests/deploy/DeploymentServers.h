#pragma once
// The servers of a deployment test, each started by the test in a temporary folder of its own and
// stopped by its destructor:
//
// - PostgreSQL: the backend tests' PostgresTestServer (tests/backend/PostgresTestServer.h).
// - NginxInstance: nginx in the foreground with the given configuration, its own pid file, logs and
//   temporary folders, in a process group of its own so that its workers end with it.
//
// One thread uses an instance. The commands are built from the test's own paths only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace companion::testing {

// A port on 127.0.0.1 that was free a moment ago (for a server whose port must be written into a
// configuration before it starts).
inline int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// Whether something accepts connections on 127.0.0.1:port.
inline bool Accepting(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

inline std::string MakeTemporaryFolder(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    return ::mkdtemp(pattern.data()) == nullptr ? std::string() : pattern;
}

class NginxInstance {
public:
    // `http` is the body of the configuration's http block; "@FOLDER@" in it stands for Folder(), for
    // its logs. Ready() once nginx accepts connections on `port`, within the bound.
    NginxInstance(const std::string& http, int port, std::chrono::seconds bound = std::chrono::seconds(20)) {
        const std::filesystem::path binary = "/usr/sbin/nginx";
        if (::access(binary.c_str(), X_OK) != 0) {
            problem_ = "nginx is not installed; scripts/install-deps.sh test installs it";
            return;
        }
        folder_ = MakeTemporaryFolder("cbdeploy-nginx");
        if (folder_.empty()) {
            problem_ = "could not make a temporary folder";
            return;
        }
        // Workers (an unprivileged user when nginx starts as root) read and write below the folder.
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                                  std::filesystem::perms::others_exec);
        const std::string f = folder_.string();
        std::string body = http;
        for (auto at = body.find("@FOLDER@"); at != std::string::npos; at = body.find("@FOLDER@", at + f.size())) {
            body.replace(at, 8, f);
        }
        std::ofstream(folder_ / "nginx.conf")
            << "daemon off;\nworker_processes 1;\npid " << f << "/nginx.pid;\nerror_log " << f << "/error.log warn;\n"
            << "events { worker_connections 1024; }\nhttp {\n"
            << "client_body_temp_path " << f << "/client_body;\n"
            << "proxy_temp_path " << f << "/proxy;\n"
            << "fastcgi_temp_path " << f << "/fastcgi;\n"
            << "uwsgi_temp_path " << f << "/uwsgi;\n"
            << "scgi_temp_path " << f << "/scgi;\n"
            << body << "\n}\n";
        std::vector<std::string> args = {binary.string(), "-p", f, "-c", f + "/nginx.conf", "-e", f + "/error.log"};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&pid_, argv[0], nullptr, &attributes, argv.data(), environ) != 0) {
            pid_ = -1;
            problem_ = "could not start nginx";
        }
        posix_spawnattr_destroy(&attributes);
        if (pid_ < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!Accepting(port)) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                problem_ = "nginx stopped at start; see " + f + "/error.log";
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                problem_ = "nginx did not accept connections within the bound; see " + f + "/error.log";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ready_ = true;
    }
    ~NginxInstance() {
        if (pid_ > 0) {
            // The group: the master and its workers, which would outlive a master killed alone.
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (!folder_.empty() && problem_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    NginxInstance(const NginxInstance&) = delete;
    NginxInstance& operator=(const NginxInstance&) = delete;

    bool Ready() const { return ready_; }
    const std::string& Problem() const { return problem_; }
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::string problem_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace companion::testing
