/*
 * Runs small UI scripts against the app's own scene, extended with a form, and checks what comes
 * back. A script passes from the parser to a runner, which drives the scene through a frame
 * callback and hands each expect to a sink as one JSON line. A failed expect is only counted and
 * reported, while an action that cannot be carried out throws UiScriptError. Scene, application
 * double and collected lines belong to the fixture, so they carry over when a test runs several
 * scripts.
 */
#include "headless/UiScriptRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "headless/UiScriptError.h"
#include "headless/UiScriptParser.h"
#include "platform/engine/Bind.h"
#include "platform/engine/ObjectPath.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/WaitForSeconds.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/log/Log.h"
#include "tests/app/AppSceneFixture.h"
#include "tests/support/RecordingApplicationService.h"

namespace companion {
namespace {

// A small form added to the real scene: its button greets, 3 s of game time after the click, the
// name the field holds then.
class Greeter : public Component {
public:
    Button* button = nullptr;
    InputField* name = nullptr;
    RichTextLabel* greeting = nullptr;

protected:
    // Reads button at once, so the pointer must be set before the frame in which Awake runs.
    void Awake() override { click_ = button->onClick.Subscribe(Bind(this, &Greeter::Clicked)); }

private:
    void Clicked() { StartRoutine(GreetLater()); }
    Routine GreetLater() {
        co_await WaitForSeconds{3.0};
        greeting->text = "Hi " + name->text;
    }
    Subscription click_;
};

class UiScriptRunnerTest : public ::testing::Test {
protected:
    UiScriptRunnerTest() {
        // Placed under Canvas so that scripts reach the parts by paths such as Canvas/Form/Name.
        SceneObject& form = app.harness.CreateObject("Form", FindObjectByPath(app.harness.GetScene(), "Canvas"));
        auto& greeter = form.AddComponent<Greeter>();
        greeter.button = &form.CreateChild("GreetButton").AddComponent<Button>();
        greeter.name = &form.CreateChild("Name").AddComponent<InputField>();
        greeter.greeting = &form.CreateChild("Greeting").AddComponent<RichTextLabel>();
        // Awake has to run before a script clicks, or the click would find no subscriber. The
        // fields are filled in above for the same reason.
        app.harness.Frame();
    }

    // Each call makes a new runner on the same scene, so script line numbers restart at 1 while
    // widget texts, keyboard state and game time go on from the previous call. A parse or action
    // error leaves as an exception.
    UiScriptRunner::Result Run(const std::string& script) {
        // The runner has no clock of its own here: time passes only through this callback, a
        // sixtieth of a second per call, so "wait 2.5" takes about 150 frames and no real waiting.
        UiScriptRunner runner(
            app.harness.GetScene(), [this] { app.harness.Frame(1.0 / 60.0); }, &application,
            [this](const std::string& line) { lines.push_back(nlohmann::json::parse(line)); });
        return runner.Run(UiScriptParser::Parse(script));
    }

    // Declared before app, so it is built first and destroyed last and covers the scene's whole
    // life.
    LogCapture log;
    test::AppSceneFixture app;
    test::RecordingApplicationService application;
    // Grows across Run calls within one test; only expects add to it.
    std::vector<nlohmann::json> lines;
};

TEST_F(UiScriptRunnerTest, ClickTypeWaitAndExpectAgainstTheRealAppScene) {
    // The click comes before the typing, yet the greeting has the name, because the field is read
    // when the 3 s are over. After 2.5 s the greeting is still empty; the further 0.5 s brings it.
    const auto result =
        Run("click Canvas/Form/GreetButton\n"
            "type Canvas/Form/Name \"Ana\"\n"
            "wait 2.5\n"
            "expect text Canvas/Form/Greeting \"\"\n"
            "wait 0.5\n"
            "expect text Canvas/Form/Greeting \"Hi Ana\"\n"
            "expect text Canvas/Form/Name \"Ana\"\n"
            "expect active Canvas/SpeakButton true\n"
            "expect active Canvas/SpeechButtonNotification true\n");

    EXPECT_EQ(result.expects, 5);
    EXPECT_EQ(result.failed, 1);
    ASSERT_EQ(lines.size(), 5u);
    // The JSON library sorts object keys by default, which makes comparing the whole dump stable.
    // The line is 4 because the click, type and wait before it count as script lines but report
    // nothing.
    EXPECT_EQ(lines[0].dump(),
              R"({"actual":"","expect":"text","expected":"","line":4,"pass":true,"path":"Canvas/Form/Greeting"})");
    EXPECT_EQ(lines[1]["actual"], "Hi Ana");
    EXPECT_EQ(lines[1]["pass"], true);
    EXPECT_EQ(lines[2]["pass"], true);
    EXPECT_EQ(lines[3]["pass"], true);
    EXPECT_EQ(lines[4]["actual"], "false");  // the bubble is hidden until it has something to say
    EXPECT_EQ(lines[4]["pass"], false);
    EXPECT_GE(app.harness.GameTime(), 3.0);
}

TEST_F(UiScriptRunnerTest, AWaitingExpectRunsFramesUntilTheValueShowsAndNoLonger) {
    const auto result =
        Run("click Canvas/Form/GreetButton\n"
            "type Canvas/Form/Name \"Ana\"\n"
            "expect text Canvas/Form/Greeting \"Hi Ana\" within 10\n"
            "expect active Canvas/Form/Later true within 0.5\n");
    EXPECT_EQ(result.expects, 2);
    EXPECT_EQ(result.failed, 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["pass"], true);
    // It stopped as soon as the greeting showed (3 s after the click), not after 10 s.
    EXPECT_GE(app.harness.GameTime(), 3.0);
    // At most 3.5 s for the greeting, the 0.5 s the second expect waits in vain, and 0.2 s to
    // spare: 4.2 s, well below the 10 s limit of the first.
    EXPECT_LT(app.harness.GameTime(), 3.5 + 0.5 + 0.2);
    // An object that never appears is a failed expect after its time, not a script error.
    EXPECT_EQ(lines[1]["actual"], "");
    EXPECT_EQ(lines[1]["pass"], false);
}

TEST_F(UiScriptRunnerTest, AnExpectIsToldForAPersonWithWhatWasExpectedWhenItFailed) {
    Run("expect text Canvas/Form/Name \"\"\nexpect active Canvas/SpeakButton false\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(UiScriptRunner::PersonLine(lines[0].dump()),
              "ui-script line 1: text of Canvas/Form/Name is \"\": passed");
    EXPECT_EQ(UiScriptRunner::PersonLine(lines[1].dump()),
              "ui-script line 2: active of Canvas/SpeakButton is \"true\": FAILED (expected \"false\")");
}

// `contains` passes on a part of the text, waits for it like any expect, and a person reads what
// was looked for when it fails.
TEST_F(UiScriptRunnerTest, AContainsExpectPassesOnAPartOfTheText) {
    const auto result =
        Run("click Canvas/Form/GreetButton\n"
            "type Canvas/Form/Name \"Ana Maria\"\n"
            "expect text Canvas/Form/Greeting contains \"Maria\" within 10\n"
            "expect text Canvas/Form/Greeting contains \"Hi\"\n"
            "expect text Canvas/Form/Greeting contains \"\"\n"
            "expect text Canvas/Form/Name contains \"Ioana\"\n"
            "expect text Canvas/Form/Name \"Ana\"\n");
    EXPECT_EQ(result.expects, 5);
    EXPECT_EQ(result.failed, 2);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0]["pass"], true);
    EXPECT_EQ(lines[0]["actual"], "Hi Ana Maria");
    EXPECT_EQ(lines[0]["match"], "contains");
    EXPECT_GE(app.harness.GameTime(), 3.0) << "it waited for the greeting";
    EXPECT_EQ(lines[1]["pass"], true);
    // The empty string is part of any text, so this expect passes.
    EXPECT_EQ(lines[2]["pass"], true);
    EXPECT_EQ(lines[3]["pass"], false);
    EXPECT_EQ(UiScriptRunner::PersonLine(lines[3].dump()),
              "ui-script line 6: text of Canvas/Form/Name is \"Ana Maria\": FAILED (expected it to contain \"Ioana\")");
    // Without contains the whole text must match.
    EXPECT_EQ(lines[4]["pass"], false);
    // The key appears only for contains, so its absence marks a whole-text comparison.
    EXPECT_FALSE(lines[4].contains("match"));
}

TEST_F(UiScriptRunnerTest, ACancelledTypeLeavesTheFieldAsItWasAndTheKeyboardClosed) {
    Run("type Canvas/Form/Name \"Ana\"\ntype Canvas/Form/Name \"Maria\" cancel\nexpect text Canvas/Form/Name \"Ana\"");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["pass"], true);
    EXPECT_FALSE(app.harness.GetScene().GetScreen().OnScreenKeyboardVisible());
}

TEST_F(UiScriptRunnerTest, AKeyboardLeftOpenGoesOnWithItsEditAndAboveKeyboardReadsTheDrawnRectangle) {
    Screen& screen = app.harness.GetScene().GetScreen();
    auto& rect = FindObjectByPath(app.harness.GetScene(), "Canvas/Form/Name")->AddComponent<RectTransform>();
    const float keyboardTop = screen.OnScreenKeyboardArea().YMax();
    // The field's lower edge lies exactly on the keyboard's top edge, and touching still counts as
    // above.
    rect.rect = {0.0f, keyboardTop, 900.0f, 140.0f};
    // With open, the keyboard stays up after the script ends, ready for the next Run.
    Run("type Canvas/Form/Name \"An\" open\nexpect above-keyboard Canvas/Form/Name true\n");
    EXPECT_TRUE(screen.OnScreenKeyboardVisible());

    // One unit lower, the field overlaps the keyboard and the answer turns to false.
    rect.rect.y = keyboardTop - 1.0f;
    // The edit still holds "An", so typing "a" gives "Ana" instead of replacing the text; without
    // open, this type closes the keyboard.
    Run("expect above-keyboard Canvas/Form/Name false\ntype Canvas/Form/Name \"a\"\n"
        "expect text Canvas/Form/Name \"Ana\"\n");
    EXPECT_FALSE(screen.OnScreenKeyboardVisible());
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) EXPECT_EQ(line["pass"], true) << line.dump();
    EXPECT_EQ(lines[0]["expect"], "above-keyboard");
}

TEST_F(UiScriptRunnerTest, AScreenshotGoesThroughTheApplicationServiceAndNotAvailableIsNoError) {
    // Drops what building the scene logged, since the console lines are compared as a complete
    // list below.
    log.Clear();
    application.screenshotResult = ScreenshotResult::NotAvailable;
    Run("screenshot shot-1.png");
    application.screenshotResult = ScreenshotResult::Saved;
    Run("screenshot shot-2.png");
    EXPECT_EQ(application.screenshots, (std::vector<std::string>{"shot-1.png", "shot-2.png"}));
    EXPECT_EQ(log.ConsoleLines(LogLevel::Info),
              (std::vector<std::string>{"ui-script line 1: screenshot shot-1.png: not available",
                                        "ui-script line 1: screenshot shot-2.png: saved"}));
}

TEST_F(UiScriptRunnerTest, AnActionOnAMissingObjectOrWidgetStopsWithItsLine) {
    struct Case {
        const char* script;
        const char* message;
    };
    // The first case has a valid line before the bad one, which shows that the message counts
    // script lines and not failures.
    for (const Case& c :
         {Case{"wait 0\nclick Canvas/Nothing", "line 2: no object at path \"Canvas/Nothing\""},
          Case{"click Canvas/Form/Greeting", "line 1: \"Canvas/Form/Greeting\" has no button to click"},
          Case{"press Canvas/Form", "line 1: \"Canvas/Form\" takes no presses (no pointer relay)"},
          Case{"type Canvas/Form/GreetButton \"x\"", "line 1: \"Canvas/Form/GreetButton\" has no input field"},
          Case{"expect text Canvas/Form \"x\"", "line 1: \"Canvas/Form\" has no label or input field"},
          Case{"expect above-keyboard Canvas/Form true", "line 1: \"Canvas/Form\" has no rectangle"}}) {
        try {
            Run(c.script);
            // Reached only if nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "ran: " << c.script;
        } catch (const UiScriptError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    // At scale 0 game time stands still and the wait could never end, so the runner must throw
    // instead of running frames forever. This comes last because it freezes the scene.
    app.harness.GetScene().GetTime().SetTimeScale(0.0);
    EXPECT_THROW(Run("wait 1"), UiScriptError);
}

}  // namespace
}  // namespace companion
