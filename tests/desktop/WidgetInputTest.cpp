// The pointer and keys of the window reaching the widgets: clicks through the pages, the text focus
// standing for the on-screen keyboard, the speak button held by the pointer or by Space.
#include "desktop/WidgetInput.h"

#include <gtest/gtest.h>

#include "desktop/PhoneView.h"
#include "desktop/SceneDrawer.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Dropdown.h"
#include "tests/desktop/TestWizardScene.h"

namespace companion::test {
namespace {

// Fixture that drives a WidgetInput over a TestWizardScene with real layout rects. The constructor
// loads the scene after the pages are built in it, then lays it out so widgets can be aimed at.
class WidgetInputTest : public ::testing::Test {
protected:
    WidgetInputTest() : pages(scene) {
        scene.Load();
        Layout();
    }
    // Centre reads the rect found at the time of the call, so tests that show another page or add
    // a widget by hand lay out again before they aim the pointer.
    void Layout() { SceneDrawer::Layout(scene, PhoneView::Fit(540, 960)); }
    // The object must carry a RectTransform, as the pointer is dereferenced unchecked. A rect at x
    // 100 with width 200 gives 200.
    static Vector2 Centre(const SceneObject& object) {
        const Rect r = object.GetComponent<RectTransform>()->rect;
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // The point is taken before the press, so press and release land on the same spot. A click may
    // change the page, hence the new layout for the next one.
    void Click(const SceneObject& object) {
        const Vector2 at = Centre(object);
        input.PointerDown(at);
        input.PointerUp(at);
        Layout();
    }

    // Declared first because pages and input are both built from a reference to it; members are
    // constructed in this order.
    Scene scene;
    TestWizardScene pages;
    WidgetInput input{scene};
};

TEST_F(WidgetInputTest, ClicksDriveThePagesAndTheLanguageButtonRelabels) {
    Click(*pages.page1->FindChild("OptionEspañol"));
    EXPECT_EQ(pages.title->text, "Bienvenido!");
    Click(pages.next1->GetObject());
    EXPECT_TRUE(pages.page2->ActiveSelf());
    Click(pages.previous2->GetObject());
    EXPECT_TRUE(pages.page1->ActiveSelf());
    // Previous led back to page 1, so the way to the main screen starts over: next1, then next2.
    Click(pages.next1->GetObject());
    Click(pages.next2->GetObject());
    EXPECT_TRUE(pages.mainScreen->ActiveInHierarchy());
}

TEST_F(WidgetInputTest, ReleaseOutsideTheButtonIsNoClickAndMissesHitNothing) {
    int clicks = 0;
    auto counted = pages.next1->onClick.Subscribe([&] { ++clicks; });
    // The press lands on the button but the release at (5, 5) does not. The second pair starts and
    // ends away from the button, so the count stays 0 after both.
    input.PointerDown(Centre(pages.next1->GetObject()));
    input.PointerUp({5, 5});
    input.PointerDown({5, 5});
    input.PointerUp({5, 5});
    EXPECT_EQ(clicks, 0);
    // Here press and release both hit the button, so the interactable flag alone must stop the
    // click. Page 1 still showing proves that the page handler did not run either.
    pages.next1->interactable = false;
    Click(pages.next1->GetObject());
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(pages.page1->ActiveSelf());
}

TEST_F(WidgetInputTest, TextFocusIsTheOnScreenKeyboard) {
    pages.Show(pages.page2);
    Layout();
    std::vector<KeyboardStatus> statuses;
    std::vector<std::string> ended;
    auto s1 = pages.nameField->onKeyboardStatusChanged.Subscribe([&](KeyboardStatus s) { statuses.push_back(s); });
    auto s2 = pages.nameField->onEndEdit.Subscribe([&](const std::string& text) { ended.push_back(text); });
    EXPECT_FALSE(input.TypeText("x"));  // no focus yet
    Click(pages.nameField->GetObject());
    EXPECT_TRUE(scene.GetScreen().OnScreenKeyboardVisible());
    // In UTF-8 the last letter takes two bytes, so the text is three characters in four bytes. One
    // Backspace must drop both bytes, leaving "An" and a counter of 2.
    EXPECT_TRUE(input.TypeText("Ană"));
    EXPECT_TRUE(input.Backspace());  // removes the whole "ă"
    EXPECT_EQ(pages.nameField->text, "An");
    EXPECT_EQ(pages.counter->text, "2/20");
    EXPECT_FALSE(input.SpaceDown());  // typing, not speaking
    EXPECT_TRUE(input.Enter());
    EXPECT_FALSE(scene.GetScreen().OnScreenKeyboardVisible());
    Click(pages.nameField->GetObject());
    EXPECT_TRUE(input.Escape());
    Click(pages.nameField->GetObject());
    // A press without a release is enough to take the focus away.
    input.PointerDown({5, 5});  // elsewhere
    // Three focus sessions, each opening with Visible and closing in its own way: Enter gives
    // Done, Escape gives Canceled, a press elsewhere gives LostFocus.
    EXPECT_EQ(statuses, (std::vector<KeyboardStatus>{KeyboardStatus::Visible, KeyboardStatus::Done,
                                                     KeyboardStatus::Visible, KeyboardStatus::Canceled,
                                                     KeyboardStatus::Visible, KeyboardStatus::LostFocus}));
    // The edit ends once per session, the cancelled one included.
    EXPECT_EQ(ended.size(), 3u);
    EXPECT_FALSE(input.Escape());  // nothing focused: the back key is the app's
}

TEST_F(WidgetInputTest, SpeakButtonIsHeldByThePointerOrBySpace) {
    pages.Show(pages.mainScreen);
    Layout();
    std::vector<std::string> events;
    auto down = pages.speakRelay->Subscribe(PointerEventType::PointerDown,
                                            [&](const PointerEventData&) { events.push_back("down"); });
    auto up = pages.speakRelay->Subscribe(PointerEventType::PointerUp,
                                          [&](const PointerEventData&) { events.push_back("up"); });
    input.PointerDown(Centre(pages.speakButton->GetObject()));
    // Compared by address: the held object must be the speak button itself, not a child or a copy.
    EXPECT_EQ(input.Pressed(), &pages.speakButton->GetObject());
    input.PointerUp({1, 1});  // released off the button: still the end of the hold
    EXPECT_TRUE(input.SpaceDown());
    EXPECT_FALSE(input.SpaceDown());  // key repeat
    EXPECT_TRUE(input.SpaceUp());
    EXPECT_FALSE(input.SpaceUp());
    // Two holds, one by pointer and one by Space. The repeated SpaceDown and the second SpaceUp
    // returned false and must add no events here.
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "down", "up"}));
    pages.Show(pages.page1);
    EXPECT_FALSE(input.SpaceDown());  // the button is not shown
}

TEST_F(WidgetInputTest, DropdownOpensAndTakesTheOptionClicked) {
    SceneObject& object = pages.page1->CreateChild("Microphones");
    Place(object, {0.5f, 0.5f}, {0, 600}, {600, 100});
    auto& dropdown = object.AddComponent<Dropdown>();
    dropdown.AddOptions({"Built-in", "Headset", "USB"});
    // The dropdown was added after the fixture's layout, so it needs this one before Click can
    // find its centre.
    Layout();
    Click(object);
    // An ASSERT, because asking for an option's rect below makes sense only while this dropdown is
    // open.
    ASSERT_EQ(input.OpenDropdown(), &dropdown);
    // Options count from 0, so index 2 is "USB", and Value() must report the same 2. Choosing it
    // also closes the list.
    const Rect third = input.OptionRect(2);
    input.PointerDown({third.x + 10, third.y + 10});
    input.PointerUp({third.x + 10, third.y + 10});
    EXPECT_EQ(dropdown.Value(), 2);
    EXPECT_EQ(input.OpenDropdown(), nullptr);
}

}  // namespace
}  // namespace companion::test
