/*
 * Exercises the UI widgets without a window: each test builds its widget in a loaded scene, acts
 * as the user or as the code, and checks the events raised and the state left behind. Events go to
 * handlers held by Subscription objects, so a test has to keep those alive while it listens. Text
 * fields also drive a keyboard flag on the scene's screen, and the layout test reads the screen
 * size from that same object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Dropdown.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/PointerEventRelay.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/UiLayout.h"

namespace companion {
namespace {

// Every test gets its own loaded scene. The aliases below give each widget its own suite name over
// this one class.
class WidgetFixture : public ::testing::Test {
protected:
    void SetUp() override { scene.Load(); }
    Scene scene;
};

using ButtonTest = WidgetFixture;

TEST_F(ButtonTest, ClickReachesListenersOnlyWhileInteractableAndActive) {
    auto& object = scene.CreateObject("button");
    auto& button = object.AddComponent<Button>();
    int clicks = 0;
    // Kept in a variable because a dropped Subscription stops its handler.
    const Subscription subscription1 = button.onClick.Subscribe([&] { ++clicks; });

    EXPECT_TRUE(button.Click());
    button.interactable = false;
    EXPECT_FALSE(button.Click());
    button.interactable = true;
    object.SetActive(false);
    EXPECT_FALSE(button.Click());
    object.SetActive(true);
    // Each condition is restored before the next is tried, so every refused click has a single
    // cause: not interactable, inactive object, or disabled component.
    button.SetEnabled(false);
    EXPECT_FALSE(button.Click());
    EXPECT_EQ(clicks, 1);
}

using InputFieldTest = WidgetFixture;

// What a field reports, in order, as one journal.
struct FieldJournal {
    // The handlers capture this, so a journal has to stay where it was built; a copy's handlers
    // would still write to the first one.
    explicit FieldJournal(InputField& field)
        : value(field.onValueChanged.Subscribe([this](const std::string& t) { entries.push_back("value " + t); })),
          end(field.onEndEdit.Subscribe([this](const std::string& t) { entries.push_back("end " + t); })),
          status(field.onKeyboardStatusChanged.Subscribe([this](KeyboardStatus s) {
              // Indexed by the numeric value of the status, so the names must stay in the order of
              // the enumerators.
              static const char* const names[] = {"Visible", "Done", "Canceled", "LostFocus"};
              entries.push_back(std::string("status ") + names[static_cast<int>(s)]);
          })) {}
    // Declared before the subscriptions, so it exists before a handler can run and is destroyed
    // after they have ended.
    std::vector<std::string> entries;
    Subscription value, end, status;
};

TEST_F(InputFieldTest, UserEditsRaiseChangesAndTheKeyboardDrivesTheScreenFlag) {
    auto& field = scene.CreateObject("field").AddComponent<InputField>();
    FieldJournal journal(field);

    field.SetKeyboardStatus(KeyboardStatus::Visible);
    EXPECT_TRUE(field.IsKeyboardVisible());
    EXPECT_TRUE(scene.GetScreen().OnScreenKeyboardVisible());
    field.SetTextFromUser("An");
    field.SetTextFromUser("An");  // no change, no event
    field.SetTextFromUser("Ana");
    field.text = "set by code";  // code writes raise nothing
    // The end event carries the text held at this moment, so the write by code shows up here
    // although it raised no value change.
    field.SetKeyboardStatus(KeyboardStatus::Done);

    EXPECT_EQ(journal.entries,
              (std::vector<std::string>{"status Visible", "value An", "value Ana", "status Done", "end set by code"}));
    EXPECT_FALSE(field.IsKeyboardVisible());
    EXPECT_FALSE(scene.GetScreen().OnScreenKeyboardVisible());
}

TEST_F(InputFieldTest, ACancelledEditRevertsToTheTextFromBeforeTheEditAsAValueChange) {
    auto& field = scene.CreateObject("field").AddComponent<InputField>();
    field.text = "Bob";
    FieldJournal journal(field);

    // Opening the keyboard begins the edit, so "Bob" is the text a cancel goes back to.
    field.SetKeyboardStatus(KeyboardStatus::Visible);
    field.SetTextFromUser("Bobby");
    field.SetKeyboardStatus(KeyboardStatus::Canceled);

    // The order a field's helper relies on: the status first, then the reverted text, then the end.
    EXPECT_EQ(journal.entries,
              (std::vector<std::string>{"status Visible", "value Bobby", "status Canceled", "value Bob", "end Bob"}));
    EXPECT_EQ(field.text, "Bob");
    EXPECT_FALSE(scene.GetScreen().OnScreenKeyboardVisible());

    // Cancelling with nothing typed changes nothing.
    journal.entries.clear();
    // The text is already "Bob", so the revert raises no value event, but the edit still reports
    // its end.
    field.SetKeyboardStatus(KeyboardStatus::Visible);
    field.SetKeyboardStatus(KeyboardStatus::Canceled);
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"status Visible", "status Canceled", "end Bob"}));
}

TEST_F(InputFieldTest, TypingAppendsWhatIsTypedWithOneChangePerKey) {
    auto& field = scene.CreateObject("field").AddComponent<InputField>();
    field.text = "An";
    FieldJournal journal(field);
    field.SetKeyboardStatus(KeyboardStatus::Visible);
    field.AppendTextFromUser("a");
    field.AppendTextFromUser("");  // nothing typed, no change
    // U+0219 takes two bytes but arrives in one call, so it makes one change.
    field.AppendTextFromUser("\xC8\x99");
    field.SetKeyboardStatus(KeyboardStatus::Done);
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"status Visible", "value Ana", "value Ana\xC8\x99",
                                                         "status Done", "end Ana\xC8\x99"}));
    // A field that is not interactable ignores typing, so the text stays as it was.
    field.interactable = false;
    field.AppendTextFromUser("x");
    EXPECT_EQ(field.text, "Ana\xC8\x99");
}

TEST_F(InputFieldTest, WhatTheUserEntersIsValidUtf8) {
    auto& field = scene.CreateObject("field").AddComponent<InputField>();
    // U+FFFD, the replacement character, in UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    // 0xE9 opens a three-byte sequence in UTF-8, but nothing follows it here, so it is replaced.
    field.SetTextFromUser("Jos\xE9");
    EXPECT_EQ(field.text, "Jos" + replacement);
    field.SetTextFromUser("Jos\xE9");  // the same text once replaced: no change
    // The literal is split because "\xFFa" would be read as one longer hex escape.
    field.AppendTextFromUser(
        "\xFF"
        "a");
    EXPECT_EQ(field.text, "Jos" + replacement + replacement + "a");
    // A new text that types after the held one: what it adds is checked, from the held text's
    // last character on.
    field.text = "Ana";
    field.SetTextFromUser("Ana\xFF");
    EXPECT_EQ(field.text, "Ana" + replacement);
    field.text = "\xC3";  // by code, half a character
    // The new text begins with the held byte, so checking only the added 0xA9 would find a lone
    // continuation byte and replace it. Checked from the held text's last character on, the two
    // bytes form a valid U+00E9.
    field.SetTextFromUser("\xC3\xA9");
    EXPECT_EQ(field.text, "\xC3\xA9");
    // Each call is whole characters: a sequence split over two is two broken ones.
    field.text = "";
    field.AppendTextFromUser("\xC3");
    field.AppendTextFromUser("\xA9");
    EXPECT_EQ(field.text, replacement + replacement);
}

TEST_F(InputFieldTest, DisablingAFieldWithItsKeyboardOpenLosesFocusAndAnInactiveFieldOpensNone) {
    auto& object = scene.CreateObject("field");
    auto& field = object.AddComponent<InputField>();
    FieldJournal journal(field);
    field.SetKeyboardStatus(KeyboardStatus::Visible);
    field.SetTextFromUser("Ana");
    // Deactivating the object closes the keyboard as LostFocus, which keeps the typed text, where
    // Canceled would have reverted it.
    object.SetActive(false);
    EXPECT_EQ(field.GetKeyboardStatus(), KeyboardStatus::LostFocus);
    EXPECT_EQ(field.text, "Ana");
    EXPECT_FALSE(scene.GetScreen().OnScreenKeyboardVisible());

    object.SetActive(true);
    field.interactable = false;
    // The request is refused, so neither the field nor the screen flag changes.
    field.SetKeyboardStatus(KeyboardStatus::Visible);
    EXPECT_FALSE(field.IsKeyboardVisible());
    EXPECT_FALSE(scene.GetScreen().OnScreenKeyboardVisible());
}

using DropdownTest = WidgetFixture;

TEST_F(DropdownTest, SelectionIsClampedAndChangesAreRaisedOnce) {
    auto& list = scene.CreateObject("list").AddComponent<Dropdown>();
    std::vector<int> raised;
    const Subscription subscription5 = list.onValueChanged.Subscribe([&](int v) { raised.push_back(v); });
    list.AddOptions({"low", "medium"});
    // A second call adds to the list and does not replace it.
    list.AddOptions({"high"});
    ASSERT_EQ(list.Options(), (std::vector<std::string>{"low", "medium", "high"}));

    list.SetValue(2);
    list.SetValue(2);
    list.SetValue(10);  // clamped to the last option, already selected
    // Clamped to 0, which differs from the selected 2 and so raises. Of the four calls, only the
    // first and this one change the value.
    list.SetValue(-1);
    EXPECT_EQ(raised, (std::vector<int>{2, 0}));
    list.ClearOptions();
    EXPECT_EQ(list.Value(), 0);
    EXPECT_TRUE(list.Options().empty());
}

using PointerEventRelayTest = WidgetFixture;

TEST_F(PointerEventRelayTest, HandlersOfTheRaisedKindRunInOrderAndMaySubscribeOrDrop) {
    auto& relay = scene.CreateObject("speak").AddComponent<PointerEventRelay>();
    std::vector<std::string> calls;
    // Declared ahead of the handlers that assign or reset them, because those capture them by
    // reference.
    Subscription late;
    Subscription once;
    const Subscription first = relay.Subscribe(PointerEventType::PointerDown, [&](const PointerEventData&) {
        calls.push_back("down1");
        // Subscribing from within a raise is allowed, but the new handler does not run in the
        // raise under way.
        late =
            relay.Subscribe(PointerEventType::PointerDown, [&](const PointerEventData&) { calls.push_back("late"); });
    });
    const Subscription up =
        relay.Subscribe(PointerEventType::PointerUp, [&](const PointerEventData&) { calls.push_back("up"); });
    once = relay.Subscribe(PointerEventType::PointerUp, [&](const PointerEventData&) {
        calls.push_back("once");
        // The handler ends its own subscription while it runs; the second PointerUp then reaches
        // only "up".
        once.Reset();
    });
    const Subscription second =
        relay.Subscribe(PointerEventType::PointerDown, [&](const PointerEventData&) { calls.push_back("down2"); });

    relay.Raise(PointerEventType::PointerDown);
    EXPECT_EQ(calls, (std::vector<std::string>{"down1", "down2"}));
    calls.clear();
    relay.Raise(PointerEventType::PointerUp);
    relay.Raise(PointerEventType::PointerUp);
    EXPECT_EQ(calls, (std::vector<std::string>{"up", "once", "up"}));

    // The relay of an inactive object passes nothing on, though its subscriptions are still held.
    relay.GetObject().SetActive(false);
    calls.clear();
    relay.Raise(PointerEventType::PointerUp);
    EXPECT_TRUE(calls.empty());
}

TEST_F(PointerEventRelayTest, ASubscriptionEndsWhenDroppedEvenAfterTheRelayIsGone) {
    auto& object = scene.CreateObject("speak");
    auto& relay = object.AddComponent<PointerEventRelay>();
    int downs = 0;
    Subscription kept = relay.Subscribe(PointerEventType::PointerDown, [&](const PointerEventData&) { ++downs; });
    {
        Subscription dropped =
            relay.Subscribe(PointerEventType::PointerDown, [&](const PointerEventData&) { downs += 10; });
        relay.Raise(PointerEventType::PointerDown);
    }
    relay.Raise(PointerEventType::PointerDown);
    relay.Raise(PointerEventType::PointerUp);
    // The first press adds 1 + 10, the second only 1 because the inner subscription has ended, and
    // PointerUp adds nothing: 12.
    EXPECT_EQ(downs, 12);

    scene.Destroy(object);
    scene.FlushDestroyed();
    // The relay is already gone here, so ending the subscription must not depend on it. The
    // references above may no longer be used.
    kept.Reset();
    EXPECT_FALSE(kept.IsActive());
}

using UiLayoutTest = WidgetFixture;

TEST_F(UiLayoutTest, ChildrenAreAnchoredInTheirParentAndScaleWithTheScreen) {
    scene.GetScreen().SetSize(540, 1200);  // half the reference width: scale 0.5, view 960 high
    auto& panel = scene.CreateObject("Panel");
    auto& panelRect = panel.AddComponent<RectTransform>();
    panelRect.stretch = true;
    auto& button = panel.CreateChild("Button");
    auto& buttonRect = button.AddComponent<RectTransform>();
    buttonRect.anchor = {1.0f, 0.0f};  // lower-right corner of the panel
    buttonRect.pivot = {1.0f, 0.0f};
    buttonRect.anchoredPosition = {-20.0f, 40.0f};
    buttonRect.size = {200.0f, 100.0f};

    UiLayout::Apply(scene);

    // The view is 960 high on a 1200 screen, so it is centred with (1200 - 960) / 2 = 120 below
    // it. The stretched panel fills it.
    EXPECT_EQ(panelRect.rect, (Rect{0.0f, 120.0f, 540.0f, 960.0f}));
    // At scale 0.5 the size becomes 100 x 50 and the offset (-10, 20). From the panel's corner at
    // (540, 120) the pivot lands at (530, 140); being the button's own lower-right corner, it puts
    // the left edge at 530 - 100 = 430.
    EXPECT_EQ(buttonRect.rect, (Rect{430.0f, 140.0f, 100.0f, 50.0f}));
    // The upper-left corner: x is the left edge, and y = 140 + 50 is the top edge.
    EXPECT_TRUE(buttonRect.Contains({430.0f, 190.0f}));  // borders belong to it
    EXPECT_FALSE(buttonRect.Contains({429.9f, 150.0f}));
}

}  // namespace
}  // namespace companion
