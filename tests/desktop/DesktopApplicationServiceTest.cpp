#include "desktop/DesktopApplicationService.h"

#include <gtest/gtest.h>

#include "desktop/ScreenshotWriter.h"
#include "platform/engine/Scene.h"

namespace companion::test {
namespace {

TEST(DesktopApplicationServiceTest, OnlyWebAddressesGoToTheBrowser) {
    struct Case {
        const char* url;
        bool web;
    } cases[] = {
        {"https://example.org/privacy", true}, {"HTTP://example.org/terms", true}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},        {"https://", false},                {"https://a b", false},
        {"--help", false},                     {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopApplicationService::IsWebAddress(c.url), c.web) << c.url;
    Scene scene;
    ScreenshotWriter writer(scene);
    DesktopApplicationService service(writer, nullptr);
    EXPECT_FALSE(service.OpenUrl("file:///etc/passwd"));
    EXPECT_EQ(service.LastUrl(), "");
    EXPECT_FALSE(service.QuitRequested());
    service.RequestQuit();
    EXPECT_TRUE(service.QuitRequested());
}

}  // namespace
}  // namespace companion::test
