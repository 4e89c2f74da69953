/*
 * Checks that the login panel switches to its Google Play Games look when it is first enabled, and
 * that enabling it again leaves later changes alone.
 */
#include "config/LoginScreen.h"

#include <gtest/gtest.h>

#include "platform/engine/ui/RichTextLabel.h"
#include "tests/config/ComponentTestSupport.h"

namespace companion {
namespace {

TEST(LoginScreenTest, FirstEnableShowsTheGooglePlayGamesBranding) {
    testing::SceneHarness harness;
    auto& panel = harness.CreateObject("LoginScreen");
    auto& apple = harness.CreateObject("AppleIcon", &panel);
    auto& google = harness.CreateObject("GooglePlayIcon", &panel);
    auto& platformTitle = harness.CreateObject("PlatformTitle", &panel).AddComponent<RichTextLabel>();
    auto& titleObject = harness.CreateObject("Title", &panel);
    auto& title = titleObject.AddComponent<RichTextLabel>();
    // The icon and title start hidden and the platform text starts different, so each of their
    // checks below can pass only if the component changed something.
    google.SetActive(false);
    titleObject.SetActive(false);
    platformTitle.text = "Game Center";
    auto& screen = panel.AddComponent<LoginScreen>();
    screen.AppleIcon = &apple;
    screen.GooglePlayIcon = &google;
    screen.PlatformTitle = &platformTitle;
    screen.Title = &title;

    // The first frame enables the component, so its four references have to be set by now.
    harness.Frame();
    EXPECT_FALSE(apple.ActiveSelf());
    EXPECT_TRUE(google.ActiveSelf());
    EXPECT_EQ(platformTitle.text, "Google Play Games");
    EXPECT_TRUE(titleObject.ActiveSelf());

    // Only the first enable sets the panel up; what the scene changes later stays.
    apple.SetActive(true);
    // Turning the panel off and on enables the component a second time. Had the setup run again,
    // the Apple icon shown just above would be hidden.
    panel.SetActive(false);
    panel.SetActive(true);
    EXPECT_TRUE(apple.ActiveSelf());
}

}  // namespace
}  // namespace companion
