/*
 * Checks that a group of images and labels takes a pressed colour while its button is down and the
 * normal colour otherwise. The component finds the button below its own object in the first frame
 * and hears of presses through a pointer relay on that button. The tests raise events on the relay
 * directly, so no real pointer input is involved.
 */
#include "shell/ColorButtonChildren.h"

#include <gtest/gtest.h>

#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/PointerEventRelay.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "tests/shell/ShellScene.h"

namespace companion {
namespace {

// The authored colour differs from both of the others, so a graphic that the component never
// touched is told apart from one it set to normal.
constexpr Color kNormal{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kPressed{0.5f, 0.5f, 0.5f, 1.0f};
constexpr Color kAuthored{0.0f, 0.0f, 1.0f, 1.0f};

class ColorButtonChildrenTest : public ::testing::Test {
protected:
    // The three graphics sit in different places: the icon on the button itself, the label below
    // it and the background beside it. They are tinted because they are listed, not because of
    // where they are in the tree.
    ColorButtonChildrenTest() {
        auto& root = s.scene.CreateObject("NextButtonGroup");
        buttonObject = &root.CreateChild("NextButton");
        auto& rect = buttonObject->AddComponent<RectTransform>();
        rect.rect = Rect{100.0f, 100.0f, 200.0f, 80.0f};
        buttonObject->AddComponent<Button>();
        icon = &buttonObject->AddComponent<Image>();
        background = &root.CreateChild("Background").AddComponent<Image>();
        label = &buttonObject->CreateChild("Label").AddComponent<RichTextLabel>();
        for (Image* image : {icon, background}) image->color = kAuthored;
        label->color = kAuthored;
        tint = &root.AddComponent<ColorButtonChildren>();
        tint->NormalColor = kNormal;
        tint->PressedColor = kPressed;
        tint->ColoredImages = {icon, background};
        tint->ColoredTexts = {label};
    }
    void ExpectAll(const Color& color) const {
        EXPECT_EQ(icon->color, color);
        EXPECT_EQ(background->color, color);
        EXPECT_EQ(label->color, color);
    }

    test::ShellScene s;
    SceneObject* buttonObject = nullptr;
    Image* icon = nullptr;
    Image* background = nullptr;
    RichTextLabel* label = nullptr;
    ColorButtonChildren* tint = nullptr;
};

TEST_F(ColorButtonChildrenTest, PressedButtonReleasedOutsideReturnsToNormal) {
    s.Frame();
    ExpectAll(kNormal);
    EXPECT_EQ(tint->FoundButton(), buttonObject->GetComponent<Button>()) << "the first button below the object";
    // The fixture adds no relay, so one found here was added by the component during the first
    // frame.
    auto* relay = buttonObject->GetComponent<PointerEventRelay>();
    ASSERT_NE(relay, nullptr) << "the button's pointer events are relayed";

    relay->Raise(PointerEventType::PointerDown, {{150.0f, 120.0f}, 0});
    ExpectAll(kPressed);
    // The release lies far outside the button, as the check below confirms. The colour must still
    // return, or a finger that slides off would leave the group looking pressed.
    relay->Raise(PointerEventType::PointerUp, {{900.0f, 1500.0f}, 0});
    ASSERT_FALSE(buttonObject->GetComponent<RectTransform>()->Contains({900.0f, 1500.0f}));
    ExpectAll(kNormal);
}

TEST_F(ColorButtonChildrenTest, UsesTheRelayTheSceneAlreadyHas) {
    // Added before the first frame, so that the component finds it when it looks for one. A second
    // relay would show in the count below.
    auto& relay = buttonObject->AddComponent<PointerEventRelay>();
    s.Frame();
    EXPECT_EQ(buttonObject->GetComponents<PointerEventRelay>().size(), 1u);
    relay.Raise(PointerEventType::PointerDown);
    ExpectAll(kPressed);
}

}  // namespace
}  // namespace companion
