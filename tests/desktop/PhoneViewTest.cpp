/*
 * Pins down how a 9:16 view is fitted into a window and how points convert between window pixels,
 * counted from the top left, and view points, counted from the lower left.
 */
#include "desktop/PhoneView.h"

#include <gtest/gtest.h>

namespace companion::test {
namespace {

TEST(PhoneViewTest, FitsATallViewCentredInAnyWindow) {
    struct Case {
        int w, h;
        PhoneView expected;
    } cases[] = {
        {540, 960, {0, 0, 540, 960}},
        {1280, 720, {437, 0, 405, 720}},  // wide: bars left and right
        {540, 1200, {0, 120, 540, 960}},  // taller than 9:16: bars above and below
        {0, 0, {0, 0, 1, 1}},             // a window being made
    };
    // At 1280x720 the height decides: 720 * 9 / 16 = 405, and the left bar (1280 - 405) / 2 =
    // 437.5 is cut to 437.
    for (const Case& c : cases) {
        const PhoneView view = PhoneView::Fit(c.w, c.h);
        EXPECT_EQ(view.left, c.expected.left) << c.w << "x" << c.h;
        EXPECT_EQ(view.top, c.expected.top) << c.w << "x" << c.h;
        EXPECT_EQ(view.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(view.height, c.expected.height) << c.w << "x" << c.h;
    }
}

TEST(PhoneViewTest, WindowPointsMapToScreenPointsFromTheLowerLeftAndBack) {
    const PhoneView view = PhoneView::Fit(1280, 720);
    // 437 is the view's left edge and 720 the window's bottom edge.
    const Vector2 lowerLeft = view.ToScreen(437, 720);
    EXPECT_FLOAT_EQ(lowerLeft.x, 0);
    EXPECT_FLOAT_EQ(lowerLeft.y, 0);
    const Vector2 point = view.ToScreen(500, 100);
    EXPECT_FLOAT_EQ(view.WindowX(point.x), 500);
    EXPECT_FLOAT_EQ(view.WindowY(point.y), 100);
}

}  // namespace
}  // namespace companion::test
