/*
 * Checks that the safe area and the keyboard area are derived from the screen size until set, that
 * a resize discards a set area which no longer fits, and that refused values leave the earlier
 * state in place.
 */
#include "platform/engine/Screen.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace companion::testing {
namespace {

TEST(ScreenTest, SafeAreaFollowsTheScreenUntilSet) {
    Screen screen;
    screen.SetSize(1200, 1920);
    EXPECT_EQ(screen.SafeArea(), (Rect{0, 0, 1200, 1920}));
    screen.SetSafeArea({0, 100, 1200, 1700});
    EXPECT_EQ(screen.SafeArea(), (Rect{0, 100, 1200, 1700}));
    // The set area is 1200 wide and reaches up to 1800, so it is replaced by the full screen, not
    // clipped.
    screen.SetSize(1000, 1000);
    EXPECT_EQ(screen.SafeArea(), (Rect{0, 0, 1000, 1000})) << "an area that no longer fits is dropped";
    EXPECT_TRUE((Rect{0, 0, 10, 10}.Contains({10, 10}))) << "borders belong to the rectangle";
    EXPECT_FALSE((Rect{0, 0, 10, 10}.Contains({10.5f, 10})));
}

TEST(ScreenTest, KeyboardAreaIsTheLowerPartOfTheScreenUntilSet) {
    Screen screen;
    EXPECT_EQ(screen.OnScreenKeyboardArea(), (Rect{0, 0, 1080, 864}));
    screen.SetSize(1000, 2000);
    // The default height is 45% of the screen: 900 of 2000.
    EXPECT_EQ(screen.OnScreenKeyboardArea(), (Rect{0, 0, 1000, 900})) << "it follows the size";
    screen.SetOnScreenKeyboardArea({0, 100, 1000, 700});
    EXPECT_EQ(screen.OnScreenKeyboardArea(), (Rect{0, 100, 1000, 700}));
    // 1500 + 700 = 2200 passes the height of 2000, so the call throws and the earlier area stays.
    EXPECT_THROW(screen.SetOnScreenKeyboardArea({0, 1500, 1000, 700}), std::invalid_argument);
    EXPECT_EQ(screen.OnScreenKeyboardArea(), (Rect{0, 100, 1000, 700}));
    screen.SetSize(800, 2000);
    EXPECT_EQ(screen.OnScreenKeyboardArea(), (Rect{0, 0, 800, 900})) << "an area that no longer fits is dropped";
}

TEST(ScreenTest, BadValuesAreRefusedAndChangeNothing) {
    Screen screen;
    screen.SetSize(1080, 1920);
    EXPECT_THROW(screen.SetSize(0, 1920), std::invalid_argument);
    EXPECT_THROW(screen.SetSize(1080, -1), std::invalid_argument);
    EXPECT_THROW(screen.SetDpi(0), std::invalid_argument);
    // NaN compares false with everything, so a plain "not above zero" test could miss it.
    EXPECT_THROW(screen.SetDpi(std::numeric_limits<float>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW(screen.SetSafeArea({0, 0, 2000, 100}), std::invalid_argument);
    EXPECT_THROW(screen.SetSafeArea({-1, 0, 10, 10}), std::invalid_argument);
    EXPECT_EQ(screen.Width(), 1080);
    EXPECT_EQ(screen.Height(), 1920);
    EXPECT_EQ(screen.SafeArea(), (Rect{0, 0, 1080, 1920}));
}

}  // namespace
}  // namespace companion::testing
