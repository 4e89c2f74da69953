// The companion program driven by --ui-script: the real app, headless, with its embedded backend.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/headless/ProgramRun.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion {
namespace {

using test::FileContent;
using test::Outcome;
using test::Spawn;

class UiScriptProgramTest : public ::testing::Test {
protected:
    Outcome RunScript(const std::string& script) {
        const auto file = directory.Path() / "script.txt";
        std::ofstream(file) << script;
        return Spawn({COMPANION_APP, "--json", "--data-dir", (directory.Path() / "data").string(), "--headless",
                      "--ui-script", file.string()},
                     directory.Path());
    }
    TemporaryDirectory directory;
};

TEST_F(UiScriptProgramTest, PrintsOneJsonLinePerExpectAndFailsWhenOneFails) {
    const Outcome run = RunScript(
        "wait 0.2\n"
        "click BotConfigurationMenu/NextButton\n"
        "key Escape\n"
        "swipe left\n"
        "expect active Canvas/SpeakButton true\n"
        "expect text Canvas/RecordingLabel \"Listening...\"\n"
        "screenshot " +
        (directory.Path() / "shot.png").string() + "\n");
    EXPECT_EQ(run.status, 1) << run.err;
    std::istringstream lines(run.out);
    std::vector<nlohmann::json> parsed;
    for (std::string line; std::getline(lines, line);) parsed.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(parsed.size(), 2u) << run.out;
    EXPECT_EQ(parsed[0]["line"], 5);
    EXPECT_EQ(parsed[0]["pass"], true);
    EXPECT_EQ(parsed[1]["actual"], "");
    EXPECT_EQ(parsed[1]["pass"], false);
    // The screenshot is what the window would show, drawn offscreen.
    const std::string log = FileContent(directory.Path() / "data" / "companion.log");
    EXPECT_NE(log.find("ui-script line 7: screenshot " + (directory.Path() / "shot.png").string() + ": saved"),
              std::string::npos)
        << log;
    std::ifstream shot(directory.Path() / "shot.png", std::ios::binary);
    char signature[8] = {};
    shot.read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// The first line sees the started scene: the loading screen the wizard shows while the start-up
// runs (before, the scene had run no frame and everything read as inactive). Then a part of the
// first page's counter, once it shows.
TEST_F(UiScriptProgramTest, TheFirstExpectSeesTheStartedSceneAndContainsMatchesAPart) {
    const Outcome run = RunScript(
        "expect active LoadingScreen true\n"
        "expect text BotConfigurationMenu/TopBar/Counter contains \"/9\" within 30\n"
        "expect active LoadingScreen false\n");
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    std::istringstream lines(run.out);
    std::vector<nlohmann::json> parsed;
    for (std::string line; std::getline(lines, line);) parsed.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(parsed.size(), 3u) << run.out;
    EXPECT_EQ(parsed[0]["pass"], true) << parsed[0].dump();
    EXPECT_EQ(parsed[1]["actual"], "1/9");
    EXPECT_EQ(parsed[1]["match"], "contains");
    EXPECT_EQ(parsed[2]["pass"], true);
}

// The real app's name field: under the keyboard's area at rest, above it while the keyboard is open,
// back at rest once it closes (tests/data/name-field-keyboard.ui).
TEST_F(UiScriptProgramTest, TheNameFieldRisesAboveTheOnScreenKeyboardWhileItIsOpen) {
    const Outcome run = RunScript(FileContent(std::string(COMPANION_TEST_DATA) + "/name-field-keyboard.ui"));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> aboveKeyboard;
    int passed = 0;
    for (std::string line; std::getline(lines, line);) {
        const auto parsed = nlohmann::json::parse(line);
        if (parsed["pass"] == true) ++passed;
        if (parsed["expect"] == "above-keyboard") aboveKeyboard.push_back(parsed["actual"]);
    }
    EXPECT_EQ(passed, 7) << run.out;
    EXPECT_EQ(aboveKeyboard, (std::vector<std::string>{"false", "true", "false"})) << run.out;
}

TEST_F(UiScriptProgramTest, ABadScriptStopsWithStatusTwoNamingItsLine) {
    const Outcome syntax = RunScript("wait 1\n\nclick\n");
    EXPECT_EQ(syntax.status, 2);
    EXPECT_NE(syntax.err.find("script.txt: line 3: usage: click PATH"), std::string::npos) << syntax.err;
    EXPECT_TRUE(syntax.out.empty());

    const Outcome missing = RunScript("click Canvas/NoSuchButton\n");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("line 1: no object at path \"Canvas/NoSuchButton\""), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace companion
