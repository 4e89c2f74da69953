/*
 * Checks that a panel is lifted by a fixed amount while the on-screen keyboard is visible and
 * returns to its place afterwards. The fixture gives the panel a transform position and a layout
 * position with different values, and the tests compare both after each frame.
 */
#include "shell/InputfieldSlideScreen.h"

#include <gtest/gtest.h>

#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"
#include "tests/shell/ShellScene.h"

namespace companion {
namespace {

class InputfieldSlideScreenTest : public ::testing::Test {
protected:
    InputfieldSlideScreenTest() {
        auto& panel = s.scene.CreateObject("NamePanel");
        panel.GetTransform().SetPosition({10.0f, 100.0f, 0.0f});
        rect = &panel.AddComponent<RectTransform>();
        // Differs from the transform's position on both axes, so a value copied from one to the
        // other would show up.
        rect->anchoredPosition = {5.0f, 40.0f};
        slide = &panel.AddComponent<InputfieldSlideScreen>();
        slide->MoveYAmount = 250;
    }
    float Y() const { return slide->GetTransform().Position().y; }
    float LayoutY() const { return rect->anchoredPosition.y; }

    test::ShellScene s;
    RectTransform* rect = nullptr;
    InputfieldSlideScreen* slide = nullptr;
};

TEST_F(InputfieldSlideScreenTest, RisesInTheFrameTheKeyboardOpensAndReturnsWhenItCloses) {
    s.Frame();
    // The fixture leaves this field unset; the component finds the rectangle on its own object.
    EXPECT_EQ(slide->ScalledRectTransform, rect);
    EXPECT_FLOAT_EQ(Y(), 100.0f);
    EXPECT_FLOAT_EQ(LayoutY(), 40.0f);

    s.scene.GetScreen().SetOnScreenKeyboardVisible(true);
    s.Frame();
    // Each height moves by MoveYAmount from its own start: 100 + 250 = 350 and 40 + 250 = 290.
    EXPECT_FLOAT_EQ(Y(), 350.0f);
    EXPECT_FLOAT_EQ(LayoutY(), 290.0f) << "the rectangle the front-ends draw rises with it";
    s.Frame();
    EXPECT_FLOAT_EQ(Y(), 350.0f) << "a fixed lift, not one per frame";
    EXPECT_FLOAT_EQ(LayoutY(), 290.0f);
    EXPECT_FLOAT_EQ(slide->GetTransform().Position().x, 10.0f);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 5.0f);

    s.scene.GetScreen().SetOnScreenKeyboardVisible(false);
    s.Frame();
    EXPECT_FLOAT_EQ(Y(), 100.0f);
    EXPECT_FLOAT_EQ(LayoutY(), 40.0f);
}

TEST_F(InputfieldSlideScreenTest, TestShiftUpLiftsWithoutAKeyboard) {
    // The flag alone causes the lift; the keyboard is not made visible in this test.
    slide->TestShiftUp = true;
    s.Frame();
    EXPECT_FLOAT_EQ(Y(), 350.0f);
}

}  // namespace
}  // namespace companion
