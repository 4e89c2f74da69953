// The companion program driven by --ui-script: the real app, headless, with its embedded backend.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TemporaryDirectory.h"

// POSIX leaves it to the program to declare this variable. It hands the test's own environment on
// to the child.
extern char** environ;

namespace companion {
namespace {

// The status stays -1 if the program could not be started or was ended by a signal. Exit codes run
// from 0 to 255, so -1 cannot be mistaken for one.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads in binary, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the program directly (no shell) with its standard output and error in files of `directory`.
Outcome Spawn(std::vector<std::string> arguments, const std::filesystem::path& directory) {
    // Files rather than pipes: a child that prints a lot cannot block on a full pipe while the
    // test waits for it to exit.
    const std::string out = (directory / "stdout").string();
    const std::string err = (directory / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, which is a copy of the caller's list and
    // must not change until the spawn is done. The list has to end with a null pointer.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    Outcome outcome;
    // Returns 0 on success and an error number otherwise, unlike calls that return -1.
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = ReadText(out);
    outcome.err = ReadText(err);
    return outcome;
}

class UiScriptProgramTest : public ::testing::Test {
protected:
    Outcome RunScript(const std::string& script) {
        const auto file = directory.Path() / "script.txt";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the program starts.
        std::ofstream(file) << script;
        // A second call in the same test overwrites the script and the output files but goes on
        // with the same data folder.
        return Spawn({COMPANION_APP, "--json", "--data-dir", (directory.Path() / "data").string(), "--headless",
                      "--ui-script", file.string()},
                     directory.Path());
    }
    TemporaryDirectory directory;
};

TEST_F(UiScriptProgramTest, PrintsOneJsonLinePerExpectAndFailsWhenOneFails) {
    // The first expect holds and the second is meant to fail, as nobody is speaking and the label
    // is empty. The screenshot comes after it to show that a failed expect does not end the
    // script.
    const Outcome run = RunScript(
        "wait 0.2\n"
        "click BotConfigurationMenu/NextButton\n"
        "key Escape\n"
        "swipe left\n"
        "expect active Canvas/SpeakButton true\n"
        "expect text Canvas/RecordingLabel \"Listening...\"\n"
        "screenshot " + (directory.Path() / "shot.png").string() + "\n");
    EXPECT_EQ(run.status, 1) << run.err;
    std::istringstream lines(run.out);
    std::vector<nlohmann::json> parsed;
    // parse throws on anything that is not JSON, so a stray line on standard output fails the
    // test.
    for (std::string line; std::getline(lines, line);) parsed.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(parsed.size(), 2u) << run.out;
    // Script lines count from 1, and the first expect is the fifth.
    EXPECT_EQ(parsed[0]["line"], 5);
    EXPECT_EQ(parsed[0]["pass"], true);
    EXPECT_EQ(parsed[1]["actual"], "");
    EXPECT_EQ(parsed[1]["pass"], false);
    // The screenshot is what the window would show, drawn offscreen.
    const std::string log = ReadText(directory.Path() / "data" / "companion.log");
    EXPECT_NE(log.find("ui-script line 7: screenshot " + (directory.Path() / "shot.png").string() + ": saved"), std::string::npos) << log;
    std::ifstream shot(directory.Path() / "shot.png", std::ios::binary);
    // Zeroed first, so a missing or short file compares unequal instead of leaving the bytes
    // undefined.
    char signature[8] = {};
    shot.read(signature, sizeof signature);
    // The eight bytes that begin every PNG file.
    EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(UiScriptProgramTest, ABadScriptStopsWithStatusTwoNamingItsLine) {
    const Outcome syntax = RunScript("wait 1\n\nclick\n");
    EXPECT_EQ(syntax.status, 2);
    EXPECT_NE(syntax.err.find("script.txt: line 3: usage: click PATH"), std::string::npos) << syntax.err;
    EXPECT_TRUE(syntax.out.empty());

    // This script is well formed and fails only when the path is looked up, yet it ends with the
    // same status 2.
    const Outcome missing = RunScript("click Canvas/NoSuchButton\n");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("line 1: no object at path \"Canvas/NoSuchButton\""), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace companion
