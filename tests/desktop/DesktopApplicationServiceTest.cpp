/*
 * Exercises the service first on its own and then attached to a writer and a drawer. Alone, it
 * reports screenshots as not available, and a refused address leaves the last URL empty. Attached,
 * its calls reach a real canvas, so results are checked in a file and in the drawer's sky colour.
 */
#include "desktop/DesktopApplicationService.h"

#include <gtest/gtest.h>

#include "desktop/SceneCanvas.h"
#include "desktop/SceneDrawer.h"
#include "desktop/ScreenshotWriter.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Screen.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion::test {
namespace {

TEST(DesktopApplicationServiceTest, OnlyWebAddressesGoToTheBrowser) {
    struct Case {
        const char* url;
        bool web;
    } cases[] = {
        {"https://example.org/privacy", true},
        {"HTTP://example.org/terms", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https://a b", false},
        {"--help", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopApplicationService::IsWebAddress(c.url), c.web) << c.url;
    DesktopApplicationService service;
    EXPECT_EQ(service.TakeScreenshot("/tmp/never-written.png"), ScreenshotResult::NotAvailable);
    EXPECT_FALSE(service.OpenUrl("file:///etc/passwd"));
    EXPECT_EQ(service.LastUrl(), "");
    EXPECT_FALSE(service.QuitRequested());
    service.RequestQuit();
    EXPECT_TRUE(service.QuitRequested());
}

TEST(DesktopApplicationServiceTest, ScreenshotsAndSkiesGoToTheAttachedWindow) {
    TemporaryDirectory directory;
    Scene scene;
    scene.GetScreen().SetSize(90, 160);
    ScreenshotWriter writer(scene);
    DesktopApplicationService service;
    service.Attach(&writer, nullptr);
    service.SetSky("Night");  // no drawer yet: nothing to recolour, nothing fails
    const auto path = (directory.Path() / "shot.png").string();
    EXPECT_EQ(service.TakeScreenshot(path), ScreenshotResult::Saved);
    // The drawer is reached through the writer's canvas, here after a first shot has been saved;
    // the second Attach then hands over both pointers.
    SceneDrawer& drawer = writer.Canvas()->Drawer();
    service.Attach(&writer, &drawer);
    EXPECT_TRUE(std::filesystem::exists(path));
    // The folder "no" does not exist, so the write itself fails. That is a different result from
    // NotAvailable, which means no writer is attached.
    EXPECT_EQ(service.TakeScreenshot((directory.Path() / "no" / "shot.png").string()), ScreenshotResult::Failed);
    service.SetSky("Night");
    EXPECT_EQ(drawer.skyTop, (Color{0.05f, 0.07f, 0.20f, 1.0f}));
    service.SetSky("Nowhere");  // unknown: kept
    EXPECT_EQ(drawer.skyTop, (Color{0.05f, 0.07f, 0.20f, 1.0f}));
}

}  // namespace
}  // namespace companion::test
