#pragma once
// The companion-backend program as a child process with its stdout on a pipe, for the tests that
// start, kill and restart the real executable (COMPANION_BACKEND_EXE). Its stderr is the test's own,
// or a second pipe that the test reads when it chooses (or never). Killed by the destructor.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace companion::testing {

// The program as a child process with its stdout on a pipe.
class BackendProcess {
public:
    // With errorPipeBytes, stderr goes to a pipe of that capacity (a page at least) instead.
    explicit BackendProcess(std::vector<std::string> args, int errorPipeBytes = 0) {
        args.insert(args.begin(), COMPANION_BACKEND_EXE);
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        int errorFds[2] = {-1, -1};
        if (errorPipeBytes > 0) {
            if (::pipe2(errorFds, O_CLOEXEC) != 0 || ::fcntl(errorFds[1], F_SETPIPE_SZ, errorPipeBytes) < 0) {
                ADD_FAILURE() << "stderr pipe";
            }
            errorPipeBytes_ = ::fcntl(errorFds[1], F_GETPIPE_SZ);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        if (errorFds[1] >= 0) {
            posix_spawn_file_actions_adddup2(&actions, errorFds[1], STDERR_FILENO);
        }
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
        if (errorFds[1] >= 0) {
            ::close(errorFds[1]);
            err_ = errorFds[0];
        }
    }
    ~BackendProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        if (out_ >= 0) {
            ::close(out_);
        }
        if (err_ >= 0) {
            ::close(err_);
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

    // The read end of the stderr pipe (-1 without one) and its capacity.
    int ErrorPipe() const { return err_; }
    int ErrorPipeBytes() const { return errorPipeBytes_; }

    void Signal(int number) { ::kill(pid_, number); }
    pid_t Pid() const { return pid_; }

    // The exit status as waitpid reports it, or nothing when the program is still running after
    // the bound.
    std::optional<int> WaitFor(std::chrono::milliseconds bound) {
        const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (process < 0) {
            ADD_FAILURE() << "pidfd_open";
            return std::nullopt;
        }
        pollfd ended{process, POLLIN, 0};
        const bool exited = ::poll(&ended, 1, static_cast<int>(bound.count())) == 1;
        ::close(process);
        if (!exited) {
            return std::nullopt;
        }
        return Wait();
    }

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
    int err_ = -1;
    int errorPipeBytes_ = 0;
};

}  // namespace companion::testing
