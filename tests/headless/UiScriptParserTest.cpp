/*
 * Checks the script parser on its own, with scripts held in string literals and no program
 * started. One test parses a valid fourteen-line script and compares the fields of the actions
 * returned, then parses single-line scripts for the optional words. The other runs once for each
 * row of a table of bad scripts and expects a UiScriptError carrying the row's line and message.
 * Both share one fixture class, which holds no state, so the tests can run in any order.
 */
#include "headless/UiScriptParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/UiScriptError.h"

namespace companion {
namespace {

using Action = UiScriptAction;

struct BadLine {
    const char* script;
    int line;
    // The message without its "line N: " prefix, which the test adds from the line above.
    const char* message;
};

// TEST_F and TEST_P both use this fixture. Only the TEST_P body may call GetParam(), since a
// TEST_F run has no parameter and GoogleTest would abort.
class UiScriptParserTest : public ::testing::TestWithParam<BadLine> {};

// Names a case by its zero-based place in the table, because the scripts hold blanks and quotes
// that a test name may not contain. A row inserted in the middle renumbers those after it.
std::string CaseName(const ::testing::TestParamInfo<BadLine>& info) { return "Case" + std::to_string(info.index); }

TEST_F(UiScriptParserTest, ReadsEveryActionWithItsLineSkippingBlanksAndComments) {
    // Fourteen lines give twelve actions: the comment and the blank line yield none but still
    // count as lines. The input also covers repeated blanks, a comment after an action, a "\r\n"
    // ending and a last line with no newline.
    const auto actions = UiScriptParser::Parse(
        "# the wizard, end to end\n"
        "click BotConfigurationMenu/Page1/NextButton\n"
        "\n"
        "press   Canvas/SpeakButton   # hold to talk\n"
        "release Canvas/SpeakButton\n"
        "type \"Menu/Page 2/Name\" \"Ana \\\"Jr\\\" \\\\ ț\" cancel\n"
        "key KeypadEnter\n"
        "swipe left\n"
        "swipe up Characters\n"
        "wait 2.5\r\n"
        "expect text Menu/Title \"Nice to meet you!\"\n"
        "expect page BotConfigurationMenu 3\n"
        "expect active Canvas/SpeakButton false\n"
        "screenshot \"/tmp/a b.png\"");
    // ASSERT, not EXPECT: the checks below index up to 11, which would read past the end of a
    // shorter vector.
    ASSERT_EQ(actions.size(), 12u);
    EXPECT_EQ(actions[0].kind, Action::Kind::Click);
    EXPECT_EQ(actions[0].path, "BotConfigurationMenu/Page1/NextButton");
    EXPECT_EQ(actions[0].line, 2);
    EXPECT_EQ(actions[1].kind, Action::Kind::Press);
    EXPECT_EQ(actions[1].line, 4);
    EXPECT_EQ(actions[2].kind, Action::Kind::Release);
    EXPECT_EQ(actions[3].kind, Action::Kind::Type);
    EXPECT_EQ(actions[3].path, "Menu/Page 2/Name");
    EXPECT_EQ(actions[3].text, "Ana \"Jr\" \\ ț");
    EXPECT_TRUE(actions[3].cancel);
    EXPECT_EQ(actions[4].key, KeyCode::KeypadEnter);
    EXPECT_EQ(actions[5].direction, Action::Direction::Left);
    EXPECT_TRUE(actions[5].path.empty());
    EXPECT_EQ(actions[6].direction, Action::Direction::Up);
    EXPECT_EQ(actions[6].path, "Characters");
    EXPECT_DOUBLE_EQ(actions[7].seconds, 2.5);
    EXPECT_EQ(actions[8].kind, Action::Kind::ExpectText);
    EXPECT_EQ(actions[8].text, "Nice to meet you!");
    EXPECT_EQ(actions[9].page, 3);
    EXPECT_EQ(actions[10].kind, Action::Kind::ExpectActive);
    EXPECT_FALSE(actions[10].active);
    // A screenshot's file is held in text, not in path.
    EXPECT_EQ(actions[11].text, "/tmp/a b.png");
    EXPECT_EQ(actions[11].line, 14);
    EXPECT_FALSE(UiScriptParser::Parse("type Field \"x\"").front().cancel);
    EXPECT_FALSE(UiScriptParser::Parse("type Field \"x\"").front().keepOpen);
    const auto open = UiScriptParser::Parse("type Field \"x\" open").front();
    EXPECT_TRUE(open.keepOpen);
    EXPECT_FALSE(open.cancel);
    const auto above = UiScriptParser::Parse("expect above-keyboard Menu/Name true within 1").front();
    EXPECT_EQ(above.kind, Action::Kind::ExpectAboveKeyboard);
    EXPECT_TRUE(above.active);
    // "within" fills the same seconds field that "wait" uses; left out, it stays 0, as the next
    // check shows.
    EXPECT_DOUBLE_EQ(above.seconds, 1.0);
    EXPECT_DOUBLE_EQ(actions[8].seconds, 0.0);
    const auto waiting = UiScriptParser::Parse("expect text Menu/Title \"Hola\" within 12.5").front();
    EXPECT_EQ(waiting.text, "Hola");
    EXPECT_DOUBLE_EQ(waiting.seconds, 12.5);
    EXPECT_TRUE(UiScriptParser::Parse("").empty());
    EXPECT_FALSE(waiting.contains);
    const auto part = UiScriptParser::Parse("expect text Menu/Title contains \"meet\" within 5").front();
    EXPECT_EQ(part.kind, Action::Kind::ExpectText);
    EXPECT_TRUE(part.contains);
    EXPECT_EQ(part.path, "Menu/Title");
    EXPECT_EQ(part.text, "meet");
    EXPECT_DOUBLE_EQ(part.seconds, 5.0);
    // Quoted, "contains" is the text expected.
    const auto word = UiScriptParser::Parse("expect text Menu/Title \"contains\"").front();
    EXPECT_FALSE(word.contains);
    EXPECT_EQ(word.text, "contains");
}

TEST_P(UiScriptParserTest, NamesTheLineAndWhatIsWrong) {
    const BadLine& bad = GetParam();
    try {
        UiScriptParser::Parse(bad.script);
        // FAIL() returns from the test instead of throwing, so the catch below does not swallow
        // it.
        FAIL() << "accepted: " << bad.script;
    } catch (const UiScriptError& error) {
        EXPECT_EQ(error.Line(), bad.line);
        // what() must repeat the number that Line() gives, so the two are checked separately.
        EXPECT_EQ(std::string(error.what()), "line " + std::to_string(bad.line) + ": " + bad.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, UiScriptParserTest,
    ::testing::Values(
        BadLine{"wait 1\ntap Button", 2, "unknown action \"tap\""}, BadLine{"click", 1, "usage: click PATH"},
        BadLine{"click A B", 1, "usage: click PATH"},
        BadLine{"type Field Ana", 1, "the text to type must be in double quotes"},
        BadLine{"type Field \"Ana\" later", 1, "type ends with done, cancel or open"},
        BadLine{"type Field \"Ana\" \"open\"", 1, "type ends with done, cancel or open"},
        BadLine{"type Field \"Ana", 1, "a quoted text is not closed"},
        BadLine{"type Field \"A\\qB\"", 1, "unknown escape \\q in a quoted text"},
        BadLine{"type Field \"A\"B", 1, "a quoted text must be followed by a blank"},
        BadLine{"click Pa\"th", 1, "a quote inside a word; quote the whole word"},
        BadLine{"click \"\"", 1, "an empty object path"}, BadLine{"\n\nkey Enter", 3, "unknown key \"Enter\""},
        BadLine{"swipe sideways", 1, "a swipe goes left, right, up or down, not \"sideways\""},
        BadLine{"wait -1", 1, "\"-1\" is not a number of seconds from 0 to 3600"},
        BadLine{"wait 3s", 1, "\"3s\" is not a number of seconds from 0 to 3600"},
        BadLine{"wait nan", 1, "\"nan\" is not a number of seconds from 0 to 3600"},
        BadLine{"wait 4000", 1, "\"4000\" is not a number of seconds from 0 to 3600"},
        BadLine{"expect", 1, "usage: expect text|page|active|above-keyboard PATH VALUE [within SECONDS]"},
        BadLine{"expect colour Label red", 1, "expect what? text, page, active or above-keyboard, not \"colour\""},
        BadLine{"expect text Label Hi", 1, "the expected text must be in double quotes"},
        BadLine{"expect page Menu 1.5", 1, "\"1.5\" is not a page number (1 for the first, 0 for none)"},
        BadLine{"expect active Menu yes", 1, "expect active takes true or false"},
        BadLine{"expect above-keyboard Menu 1", 1, "expect above-keyboard takes true or false"},
        BadLine{"expect text Label", 1, "usage: expect text PATH [contains] \"TEXT\" [within SECONDS]"},
        BadLine{"expect text Label contains", 1, "the expected text must be in double quotes"},
        BadLine{"expect text Label contains Hi", 1, "the expected text must be in double quotes"},
        BadLine{"expect text Label contains \"Hi\" within", 1,
                "usage: expect text PATH [contains] \"TEXT\" [within SECONDS]"},
        BadLine{"expect page Menu contains 1", 1, "usage: expect page PATH VALUE [within SECONDS]"},
        BadLine{"expect page Menu 1 within", 1, "usage: expect page PATH VALUE [within SECONDS]"},
        BadLine{"expect page Menu 1 after 5", 1, "usage: expect page PATH VALUE [within SECONDS]"},
        BadLine{"expect active Menu true within soon", 1, "\"soon\" is not a number of seconds from 0 to 3600"},
        BadLine{"\"click\" Button", 1, "an action must not be quoted"},
        BadLine{"screenshot", 1, "usage: screenshot FILE"}),
    CaseName);

}  // namespace
}  // namespace companion
