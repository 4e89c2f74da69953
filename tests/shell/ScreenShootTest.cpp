/*
 * Checks the developer key that saves numbered screenshots. Each press asks the application
 * service for one picture; a saved one advances the counter and is reported in the log, while a
 * refused or failed one leaves the number free for the next attempt.
 */
#include "shell/ScreenShoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/SceneObject.h"
#include "tests/shell/ShellScene.h"
#include "tests/support/RecordingApplicationService.h"

namespace companion {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class ScreenShootTest : public ::testing::Test {
protected:
    ScreenShootTest() {
        // The counter is static and outlives the component, so it is reset here and in the
        // destructor to keep tests from shifting each other's file numbers.
        ScreenShoot::screenShotCount = 0;
        shot = &s.scene.CreateObject("DeveloperTools").AddComponent<ScreenShoot>(application);
        shot->ScreenshotFolder = "/shots";
        s.Frame();
    }
    ~ScreenShootTest() override { ScreenShoot::screenShotCount = 0; }
    // The key is released and a frame run, so that the next call is seen as a new press and not as
    // a key still held.
    void Press() {
        s.scene.GetInput().PressKey(KeyCode::CapsLock);
        s.Frame();
        s.scene.GetInput().ReleaseKey(KeyCode::CapsLock);
        s.Frame();
    }

    test::ShellScene s;
    test::RecordingApplicationService application;
    ScreenShoot* shot = nullptr;
};

TEST_F(ScreenShootTest, EachPressWritesTheNextNumberedFile) {
    EXPECT_EQ(shot->screenShotButton, KeyCode::CapsLock);
    Press();
    Press();
    EXPECT_THAT(application.screenshots, ElementsAre("/shots/Screenshot0.png", "/shots/Screenshot1.png"));
    EXPECT_EQ(ScreenShoot::screenShotCount, 2);
    EXPECT_THAT(s.log.ConsoleLines(), ElementsAre("A screenshot was taken!", "A screenshot was taken!"));
}

TEST_F(ScreenShootTest, ScreenshotNotTakenIsNotReportedAsTaken) {
    application.screenshotResult = ScreenshotResult::NotAvailable;
    Press();
    application.screenshotResult = ScreenshotResult::Failed;
    Press();
    // Neither attempt used up a number, so the later successful press still writes Screenshot0.
    EXPECT_EQ(ScreenShoot::screenShotCount, 0);
    EXPECT_THAT(s.log.ConsoleLines(LogLevel::Info), IsEmpty());
    // The two unsuccessful results differ in severity: between them they log one warning and one
    // error.
    EXPECT_THAT(s.log.ConsoleLines(LogLevel::Warning), SizeIs(1));
    EXPECT_THAT(s.log.ConsoleLines(LogLevel::Error), SizeIs(1));

    application.screenshotResult = ScreenshotResult::Saved;
    Press();
    EXPECT_EQ(application.screenshots.back(), "/shots/Screenshot0.png") << "the number goes to the first file written";
}

}  // namespace
}  // namespace companion
