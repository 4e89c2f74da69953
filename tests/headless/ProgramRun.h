#pragma once
// Running a program of the build as a test runs it: directly (no shell), standard input from
// /dev/null, standard output and error into files of a folder, and their text once it has ended.
// A run may be bounded: a program still running when its time is up is killed (by its own id), so
// a program that blocks or runs for ever fails its test instead of hanging it. The program gets the
// test's environment with the given changes. Test threads only.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace companion::test {

struct Outcome {
    int status = -1;  // the exit status; -1 when it did not start or did not exit
    std::string out;
    std::string err;
    bool timedOut = false;  // killed when its time was up
};

inline std::string FileContent(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// This process's environment with changes: "NAME=value" sets a variable, a bare "NAME" removes it.
inline std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> environment;
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool changed = false;
        for (const auto& change : changes) changed = changed || nameOf(change) == nameOf(text);
        if (!changed) environment.push_back(text);
    }
    for (const auto& change : changes)
        if (change.find('=') != std::string::npos) environment.push_back(change);
    return environment;
}

// Runs the program; without a limit it waits for its end however long it takes.
inline Outcome SpawnWithin(std::vector<std::string> arguments, const std::filesystem::path& directory,
                           std::optional<std::chrono::milliseconds> limit,
                           const std::vector<std::string>& environmentChanges = {}) {
    const std::string out = (directory / "stdout").string();
    const std::string err = (directory / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = ChangedEnvironment(environmentChanges);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    Outcome outcome;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        if (limit) {
            // The child's end makes its process descriptor readable: a bounded wait without polling.
            const int process = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
            pollfd ended{process, POLLIN, 0};
            const bool done = process >= 0 && ::poll(&ended, 1, static_cast<int>(limit->count())) == 1;
            if (process >= 0) ::close(process);
            if (!done) {
                ::kill(child, SIGKILL);
                outcome.timedOut = true;
            }
        }
        int status = 0;
        if (::waitpid(child, &status, 0) == child && WIFEXITED(status) && !outcome.timedOut)
            outcome.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = FileContent(out);
    outcome.err = FileContent(err);
    return outcome;
}

inline Outcome Spawn(std::vector<std::string> arguments, const std::filesystem::path& directory,
                     const std::vector<std::string>& environmentChanges = {}) {
    return SpawnWithin(std::move(arguments), directory, std::nullopt, environmentChanges);
}

}  // namespace companion::test
