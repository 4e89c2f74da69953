#include "app/ShellWiring.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapters/gameservices/UnavailableAnalyticsConsent.h"
#include "adapters/gameservices/UnavailableGameServicesPlatform.h"
#include "adapters/gameservices/UnavailableInAppReview.h"
#include "adapters/gameservices/UnavailablePushNotifications.h"
#include "app/HeadlessApplicationService.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Dropdown.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/PointerEventRelay.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "shell/AppPushNotifications.h"
#include "shell/ColorButtonChildren.h"
#include "shell/CostAnalizer.h"
#include "shell/ExitApp.h"
#include "shell/ReviewAppManager.h"
#include "shell/ScreenShoot.h"
#include "shell/SkyboxChanger.h"
#include "shell/SlowDownTIme.h"
#include "tests/shell/ShellScene.h"
#include "tests/support/FakeSetupMenu.h"

namespace companion {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The embedded default: the headless application service and the stand-ins of the outside services.
class ShellWiringTest : public ::testing::Test {
protected:
    ShellWiring::Components Wire() {
        // Of the third group only the wizard is given, so Wire has to accept the two null pointers
        // beside it.
        return ShellWiring::Wire(s.scene, {application, review, platform, consent, push, s.settings},
                                 {&wizard, nullptr, nullptr});
    }

    // Declared first because the application service is constructed from its loop.
    test::ShellScene s;
    HeadlessApplicationService application{s.loop};
    UnavailableInAppReview review;
    UnavailableGameServicesPlatform platform;
    UnavailableAnalyticsConsent consent;
    UnavailablePushNotifications push;
    test::FakeSetupMenu wizard;
};

TEST_F(ShellWiringTest, WiresTheShellToTheWizardTheApplicationAndTheStandIns) {
    const auto made = Wire();
    ASSERT_NE(made.review, nullptr);
    ASSERT_NE(made.push, nullptr);
    ASSERT_NE(made.costs, nullptr);
    EXPECT_EQ(made.exitApp->BotConfigurationMenuController, &wizard);
    EXPECT_THAT(made.skyList->Options(), ElementsAre("Day", "Sunset", "Night"));
    s.Frame();

    // While the wizard is visible, Escape belongs to it: the fake counts one escape and the loop
    // gets no request to quit.
    wizard.visible = true;
    s.scene.GetInput().PressKey(KeyCode::Escape);
    s.Frame();
    EXPECT_EQ(wizard.escapes, 1);
    EXPECT_FALSE(s.loop.QuitRequested());

    // The options count from 0, so 1 is the second of Day, Sunset and Night.
    made.skyList->SetValue(1);
    EXPECT_EQ(application.Sky(), "Sunset");

    // No push service here: the registration ends with a line of information (no error) and the
    // app goes on.
    EXPECT_THAT(s.log.ConsoleLines(LogLevel::Exception), IsEmpty());
    EXPECT_THAT(s.log.ConsoleLines(LogLevel::Info),
                ElementsAre("Push notifications are off: no game-services platform on this device: NotAvailable"));
    EXPECT_FALSE(made.push->IsListening());
}

TEST_F(ShellWiringTest, ReviewWithoutAStoreLogsStoreNotFoundOnce) {
    // Stored before Wire, so the review logic finds 1000 s of use on record when it starts.
    s.settings.SetFloat(ReviewAppManager::TimeSpentInTheAppKey, 1000.0f);
    Wire();
    s.RunFor(200.0);
    // The list must hold exactly one entry, so a second failed request within the 200 s would fail
    // the test.
    EXPECT_THAT(s.log.ConsoleLines(LogLevel::Error), ElementsAre("Error StoreNotFound"));
}

TEST_F(ShellWiringTest, TintedButtonTintsEveryImageAndLabelBelowIt) {
    auto& group = s.scene.CreateObject("NextButton");
    group.AddComponent<Button>();
    // The image sits on the button's own object and the label on a child, so both levels of the
    // search are covered. Both exist before AddTintedButton runs, as its lists are checked right
    // after the call.
    auto& image = group.AddComponent<Image>();
    auto& label = group.CreateChild("Label").AddComponent<RichTextLabel>();
    const Color pressed{0.2f, 0.2f, 0.2f, 1.0f};
    auto& tint = ShellWiring::AddTintedButton(group, Color{}, pressed);
    EXPECT_THAT(tint.ColoredImages, ElementsAre(&image));
    EXPECT_THAT(tint.ColoredTexts, ElementsAre(&label));
    s.Frame();
    // Raised straight on the relay, so the test needs no layout and no pointer position over the
    // button.
    group.GetComponent<PointerEventRelay>()->Raise(PointerEventType::PointerDown);
    EXPECT_EQ(image.color, pressed);
    EXPECT_EQ(label.color, pressed);
}

}  // namespace
}  // namespace companion
