#pragma once
// The companion-backend program as a child process with its stdout on a pipe, for the tests that
// start, kill and restart the real executable (COMPANION_BACKEND_EXE). Killed by the destructor.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace companion::testing {

// The program as a child process with its stdout on a pipe.
class BackendProcess {
public:
    explicit BackendProcess(std::vector<std::string> args) {
        args.insert(args.begin(), COMPANION_BACKEND_EXE);
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "could not start " << argv[0];
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        out_ = pipeFds[0];
    }
    ~BackendProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        if (out_ >= 0) {
            ::close(out_);
        }
    }

    // Everything the program printed up to the first line break, waiting at most the bound.
    std::string FirstLine(std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (line.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fd{out_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            char c;
            if (::read(out_, &c, 1) != 1) {
                break;
            }
            line += c;
        }
        return line;
    }

    std::string RestOfOutput() {
        std::string text;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(out_, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    int Port() {
        const std::string line = FirstLine();
        const std::string prefix = "listening on http://127.0.0.1:";
        if (line.rfind(prefix, 0) != 0) {
            ADD_FAILURE() << "unexpected first line: " << line;
            return 0;
        }
        return std::stoi(line.substr(prefix.size()));
    }

    void Signal(int number) { ::kill(pid_, number); }
    pid_t Pid() const { return pid_; }

    // The exit status as waitpid reports it.
    int Wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

}  // namespace companion::testing
