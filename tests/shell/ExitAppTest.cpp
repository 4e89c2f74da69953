/*
 * Presses keys in a small scene and checks who receives them: the setup wizard, a panel over the
 * main screen, or the application's quit request. The parameterized test covers the wizard against
 * the main screen for three keys, and the second test adds a back key taker to the chain. Both
 * wire ExitApp to a fake menu and a recording application service and run one frame before the
 * first key. The results are then read from the counters of those doubles.
 */
#include "shell/ExitApp.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/engine/SceneObject.h"
#include "tests/shell/ShellScene.h"
#include "tests/support/FakeSetupMenu.h"
#include "tests/support/RecordingApplicationService.h"

namespace companion {
namespace {

// One row: the wizard's state and the key, then the exact number of calls expected on each double.
// A key that must do nothing has three zeros.
struct KeyCase {
    const char* name;
    bool wizardVisible;
    KeyCode key;
    int quits;
    int escapes;
    int enters;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in
// messages; without it the struct would appear as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ExitAppTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ExitAppTest, BackAndKeypadEnterGoToTheWizardWhileItIsVisible) {
    const KeyCase& c = GetParam();
    test::ShellScene s;
    test::RecordingApplicationService application;
    test::FakeSetupMenu wizard;
    wizard.visible = c.wizardVisible;
    auto& exit = s.scene.CreateObject("ExitApp").AddComponent<ExitApp>(application);
    exit.BotConfigurationMenuController = &wizard;
    s.Frame();

    s.scene.GetInput().PressKey(c.key);
    s.Frame();
    s.Frame();  // held, not pressed again
    s.scene.GetInput().ReleaseKey(c.key);
    s.Frame();

    EXPECT_EQ(application.quitRequests, c.quits);
    EXPECT_EQ(wizard.escapes, c.escapes);
    EXPECT_EQ(wizard.enters, c.enters);
}

// The lambda turns the row's name into the test name, so names must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    ExitAppTest, ExitAppTest,
    ::testing::Values(KeyCase{"BackOnTheMainScreenQuits", false, KeyCode::Escape, 1, 0, 0},
                      KeyCase{"BackWithTheWizardShownStays", true, KeyCode::Escape, 0, 1, 0},
                      KeyCase{"KeypadEnterWithTheWizardShown", true, KeyCode::KeypadEnter, 0, 0, 1},
                      KeyCase{"KeypadEnterOnTheMainScreenDoesNothing", false, KeyCode::KeypadEnter, 0, 0, 0},
                      KeyCase{"ReturnIsNotKeypadEnter", true, KeyCode::Return, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A panel over the main screen (the chat log) that takes the back key closes; only once none takes
// it does the back key quit. The wizard, when visible, comes before any panel.
TEST(ExitAppBackKeyTakersTest, APanelThatTakesTheBackKeyKeepsTheAppRunning) {
    test::ShellScene s;
    test::RecordingApplicationService application;
    test::FakeSetupMenu wizard;
    wizard.visible = false;
    auto& exit = s.scene.CreateObject("ExitApp").AddComponent<ExitApp>(application);
    exit.BotConfigurationMenuController = &wizard;
    bool open = true;
    int asked = 0;
    // Behaves like a panel that can be closed once: the first call reports the key as taken, later
    // calls let it pass.
    exit.BackKeyTakers.push_back([&] {
        ++asked;
        const bool took = open;
        open = false;
        return took;
    });
    s.Frame();
    // The release and its frame matter: without them the next call would find the key still held,
    // which does not count as a new press.
    const auto back = [&] {
        s.scene.GetInput().PressKey(KeyCode::Escape);
        s.Frame();
        s.scene.GetInput().ReleaseKey(KeyCode::Escape);
        s.Frame();
    };
    back();
    EXPECT_EQ(application.quitRequests, 0) << "the panel closed instead";
    EXPECT_FALSE(open);
    back();
    EXPECT_EQ(application.quitRequests, 1) << "nothing left to close";
    wizard.visible = true;
    back();
    EXPECT_EQ(wizard.escapes, 1);
    EXPECT_EQ(asked, 2) << "the wizard takes it before any panel is asked";
}

}  // namespace
}  // namespace companion
