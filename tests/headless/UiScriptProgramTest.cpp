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

struct TypedTurnCase {
    const char* name;
    const char* language;
    const char* question;
    // A part of the embedded backend's answer, in the profile's language.
    const char* answer;
};

class UiScriptTypedTurnTest : public UiScriptProgramTest, public ::testing::WithParamInterface<TypedTurnCase> {};

// A person types a question into the main screen's field and clicks its send key: the question
// shows as heard, the companion thinks, then its answer shows as it is spoken, in the profile's
// language (the local engines: no speech recognition is needed, none exists for Romanian and
// Spanish). The chat log holds the turn; Escape closes it and the app goes on.
TEST_P(UiScriptTypedTurnTest, TypingAQuestionAndClickingSendShowsTheAnswer) {
    const TypedTurnCase& c = GetParam();
    const auto profile = directory.Path() / "profile.json";
    std::ofstream(profile) << R"({"BotName": "Max", "PlayerName": "Ana", "Language": ")" << c.language << "\"}";
    const auto file = directory.Path() / "script.txt";
    std::ofstream(file) << "expect active BotConfigurationMenu false within 30\n"
                           "type Canvas/Conversation/Input \""
                        << c.question
                        << "\"\n"
                           "expect text Canvas/Conversation/Input \""
                        << c.question
                        << "\"\n"
                           "click Canvas/Conversation/Send\n"
                           "expect text Canvas/Conversation/Input \"\"\n"
                           "expect text Canvas/Conversation/Heard \""
                        << c.question
                        << "\" within 5\n"
                           "expect active Canvas/Conversation/Thinking true\n"
                           "expect text Canvas/Conversation/Answer contains \""
                        << c.answer
                        << "\" within 30\n"
                           "click Canvas/ChatLogButton\n"
                           "expect text Canvas/ChatLog/Row1 contains \""
                        << c.question
                        << "\"\n"
                           "expect text Canvas/ChatLog/Row2 contains \""
                        << c.answer
                        << "\"\n"
                           "key Escape\n"
                           "expect active Canvas/ChatLog false\n"
                           "expect active Canvas/SpeakButton true\n";
    const Outcome run = Spawn({COMPANION_APP, "--json", "--data-dir", (directory.Path() / "data").string(),
                               "--headless", "--profile", profile.string(), "--ui-script", file.string()},
                              directory.Path());
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    std::istringstream lines(run.out);
    int expects = 0;
    for (std::string line; std::getline(lines, line);) {
        const auto parsed = nlohmann::json::parse(line);
        if (!parsed.contains("expect")) continue;
        ++expects;
        EXPECT_EQ(parsed["pass"], true) << line;
    }
    EXPECT_EQ(expects, 10) << "every expect ran: Escape closed the log and did not quit\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, UiScriptTypedTurnTest,
    ::testing::Values(TypedTurnCase{"English", "English", "What is your name?", "My name is Max"},
                      TypedTurnCase{"Romanian", "Rom\u00e2n\u0103", "Cum te cheam\u0103?", "M\u0103 numesc Max"},
                      TypedTurnCase{"Spanish", "Espa\u00f1ol", "\u00bfC\u00f3mo te llamas?", "Me llamo Max"}),
    [](const ::testing::TestParamInfo<TypedTurnCase>& info) { return std::string(info.param.name); });

// The language page says where the chosen language cannot be heard here (pocketsphinx has only its
// English model) and points to typing, in that language; English says nothing.
TEST_F(UiScriptProgramTest, TheLanguagePageSaysWhereSpeechCannotBeRecognised) {
    const Outcome run = RunScript(
        "expect text BotConfigurationMenu/TopBar/Counter \"1/9\" within 30\n"
        "expect text BotConfigurationMenu/LanguagePage/SpeechInputNotice \"\"\n"
        "click BotConfigurationMenu/LanguagePage/Options/Espa\u00f1ol\n"
        "expect text BotConfigurationMenu/LanguagePage/SpeechInputNotice contains \"Puedes escribir tus preguntas\"\n"
        "click BotConfigurationMenu/LanguagePage/Options/Rom\u00e2n\u0103\n"
        "expect text BotConfigurationMenu/LanguagePage/SpeechInputNotice contains \"Po\u021bi scrie "
        "\u00eentreb\u0103rile\"\n"
        "click BotConfigurationMenu/LanguagePage/Options/English\n"
        "expect text BotConfigurationMenu/LanguagePage/SpeechInputNotice \"\"\n");
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    std::istringstream lines(run.out);
    int passed = 0;
    for (std::string line; std::getline(lines, line);) passed += nlohmann::json::parse(line)["pass"] == true;
    EXPECT_EQ(passed, 5) << run.out;
}

}  // namespace
}  // namespace companion
