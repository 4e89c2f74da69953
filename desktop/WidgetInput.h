#pragma once
// Turns the pointer and keyboard of the desktop window into what the scene's widgets expect, the
// way a phone's touch screen would: the pointer goes down on the topmost widget under it (a Button,
// a PointerEventRelay, an InputField or a Dropdown on an active object with a RectTransform, in the
// drawing order of DrawOrder; an opaque Image drawn over a widget hides it from the pointer), whose
// relay hears PointerDown; the release gives PointerUp, and, still over the same widget, PointerClick
// and Button::Click. An input field that is clicked takes the text focus, which stands for the
// phone's on-screen keyboard: Visible while focused, Done on Enter, Canceled on Escape, LostFocus on a
// click elsewhere; typed text reaches it through SetTextFromUser. A drop-down opens its list on a click
// and takes the option clicked. The Space key holds the object named "SpeakButton" down as the
// pointer would, unless a field has the focus.
//
// Positions are screen points (origin lower-left), as the RectTransform rectangles.
// Threads: main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"

namespace companion {

class Dropdown;
class InputField;
class Scene;
class SceneObject;

class WidgetInput {
public:
    static constexpr std::string_view SpeakButtonName = "SpeakButton";

    explicit WidgetInput(Scene& scene) : scene_(scene) {}

    void PointerDown(Vector2 point, int pointerId = 0);
    void PointerUp(Vector2 point, int pointerId = 0);
    void PointerMove(Vector2 point) { pointer_ = point; }
    // Space held / released; true when it went to the speak button.
    bool SpaceDown();
    bool SpaceUp();
    // Keys for the focused field; each is true when a field took it.
    bool TypeText(std::string_view utf8);
    bool Backspace();
    bool Enter();
    bool Escape();

    // For drawing: the object held down, the focused field, the open drop-down and its option rows.
    const SceneObject* Pressed() const;
    const InputField* Focused() const;
    const Dropdown* OpenDropdown() const;
    // The rectangle of option `index` of the open drop-down (below it, or above when there is no room).
    Rect OptionRect(int index) const;
    Vector2 Pointer() const { return pointer_; }

private:
    SceneObject* HitTest(Vector2 point) const;
    void Focus(InputField* field);
    void EndFocus(int status);
    static Rect OptionRectFor(const Dropdown& dropdown, int index);

    Scene& scene_;
    std::weak_ptr<SceneObject> pressed_;
    std::weak_ptr<SceneObject> focused_;
    std::weak_ptr<SceneObject> open_;
    std::weak_ptr<SceneObject> spaceHeld_;
    Vector2 pointer_;
};

}  // namespace companion
