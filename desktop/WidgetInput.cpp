/*
 * Routes pointer and key events to scene widgets through four weak references: the object pressed,
 * the one with text focus, the open drop-down and the one held by Space. A press finds its target
 * by walking the scene in drawing order and stores it; the release acts on that stored object
 * rather than searching again, and only there does a field gain focus or a list open. Key handlers
 * and drawing queries read the same references, so an object that is destroyed or switched off
 * between events simply stops answering. Relay handlers may change the scene, so state is settled
 * before they run and checked again afterwards.
 */
#include "desktop/WidgetInput.h"

#include "desktop/DrawOrder.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Dropdown.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/PointerEventRelay.h"
#include "platform/engine/ui/RectTransform.h"

namespace companion {
namespace {

// The first active component in this order decides alone: an object with an active but
// non-interactable Button is refused even if it also has a relay. A disabled component is passed
// over and the next kind is tried.
bool Hittable(const SceneObject& object) {
    if (const auto* button = object.GetComponent<Button>(); button != nullptr && button->IsActiveAndEnabled()) {
        return button->IsInteractable();
    }
    if (const auto* field = object.GetComponent<InputField>(); field != nullptr && field->IsActiveAndEnabled()) {
        return field->interactable;
    }
    if (const auto* relay = object.GetComponent<PointerEventRelay>(); relay != nullptr && relay->IsActiveAndEnabled())
        return true;
    const auto* dropdown = object.GetComponent<Dropdown>();
    return dropdown != nullptr && dropdown->IsActiveAndEnabled();
}

// An image the eye cannot see through (a panel, a backdrop) stops the pointer, as on a phone: what
// it hides takes no touch.
bool Blocks(const SceneObject& object) {
    // Alpha 0.5 already blocks, while 0.49 lets the pointer through to whatever was hit beneath.
    const auto* image = object.GetComponent<Image>();
    return image != nullptr && image->IsActiveAndEnabled() && image->color.a >= 0.5f;
}

// Depth first in drawing order: what is drawn last is on top, so the last hit wins.
void Hit(SceneObject& object, Vector2 point, SceneObject*& hit) {
    // An inactive object takes its whole subtree out, so checking only its own flag is enough on
    // the way down.
    if (!object.ActiveSelf() || object.IsDestroyed()) return;
    if (const auto* rect = object.GetComponent<RectTransform>(); rect != nullptr && rect->Contains(point)) {
        if (Hittable(object)) {
            hit = &object;
        } else if (Blocks(object)) {
            // Forgets the widget found so far. With a button, then an opaque panel over it, then a
            // field on the panel, the hit goes button, null, field.
            hit = nullptr;
        }
    }
    // Children are tried even when the point misses the parent, since they may extend beyond its
    // rectangle.
    for (SceneObject* child : object.Children()) Hit(*child, point, hit);
}

// The component of a remembered object, or null once that object is gone, destroyed or inactive in
// the hierarchy. The lock ends on return, so use the pointer at once and don't store it.
template <class T>
T* Live(const std::weak_ptr<SceneObject>& weak) {
    const auto object = weak.lock();
    if (!object || object->IsDestroyed() || !object->ActiveInHierarchy()) return nullptr;
    return object->GetComponent<T>();
}

PointerEventRelay* RelayOf(SceneObject& object) {
    auto* relay = object.GetComponent<PointerEventRelay>();
    return relay != nullptr && relay->IsActiveAndEnabled() ? relay : nullptr;
}

}  // namespace

SceneObject* WidgetInput::HitTest(Vector2 point) const {
    SceneObject* hit = nullptr;
    for (SceneObject* root : DrawOrder::Roots(scene_)) Hit(*root, point, hit);
    return hit;
}

void WidgetInput::PointerDown(Vector2 point, int pointerId) {
    pointer_ = point;
    if (auto* dropdown = Live<Dropdown>(open_)) {
        // A click while the list is open picks an option or just closes the list.
        const int count = static_cast<int>(dropdown->Options().size());
        // Closed before SetValue, so code reacting to the new value finds no open list. This press
        // leaves pressed_ alone, so it doesn't also press a widget lying under the list.
        open_.reset();
        for (int i = 0; i < count; ++i) {
            if (OptionRectFor(*dropdown, i).Contains(point)) {
                dropdown->SetValue(i);
                return;
            }
        }
        return;
    }
    open_.reset();
    SceneObject* hit = HitTest(point);
    // Focus ends on the press, not the release; pressing the focused field itself keeps it.
    if (auto* field = Live<InputField>(focused_); field != nullptr && (hit == nullptr || hit != &field->GetObject())) {
        EndFocus(static_cast<int>(KeyboardStatus::LostFocus));
    }
    if (hit == nullptr) {
        pressed_.reset();
        return;
    }
    pressed_ = hit->WeakSelf();
    if (auto* relay = RelayOf(*hit)) relay->Raise(PointerEventType::PointerDown, {point, pointerId});
}

void WidgetInput::PointerUp(Vector2 point, int pointerId) {
    pointer_ = point;
    // The shared pointer keeps the object alive through the handlers below, and clearing pressed_
    // first means they see nothing held.
    const auto object = pressed_.lock();
    pressed_.reset();
    if (!object || object->IsDestroyed()) return;
    // Released after a press, wherever it is, as a touch screen reports it.
    if (auto* relay = RelayOf(*object)) relay->Raise(PointerEventType::PointerUp, {point, pointerId});
    // The PointerUp handler may have hidden or destroyed the object, in which case no click
    // follows.
    if (!object->ActiveInHierarchy() || object->IsDestroyed()) return;
    const auto* rect = object->GetComponent<RectTransform>();
    if (rect == nullptr || !rect->Contains(point)) return;
    if (auto* relay = RelayOf(*object)) relay->Raise(PointerEventType::PointerClick, {point, pointerId});
    if (auto* button = object->GetComponent<Button>()) button->Click();
    if (auto* field = object->GetComponent<InputField>();
        field != nullptr && field->IsActiveAndEnabled() && field->interactable) {
        Focus(field);
    }
    if (auto* dropdown = object->GetComponent<Dropdown>(); dropdown != nullptr && dropdown->IsActiveAndEnabled()) {
        open_ = object;
    }
}

bool WidgetInput::SpaceDown() {
    if (Live<InputField>(focused_) != nullptr) return false;
    SceneObject* button = scene_.FindObject(SpeakButtonName);
    // A reference still held means Space is already down, so a repeated key press doesn't raise a
    // second PointerDown.
    if (button == nullptr || !button->ActiveInHierarchy() || !spaceHeld_.expired()) return false;
    auto* relay = RelayOf(*button);
    if (relay == nullptr) return false;
    const auto* rect = button->GetComponent<RectTransform>();
    const Vector2 centre = rect != nullptr
                               ? Vector2{rect->rect.x + rect->rect.width / 2, rect->rect.y + rect->rect.height / 2}
                               : Vector2{};
    // A button hidden under a panel (the setup wizard, say) is not there to hold.
    if (rect != nullptr && HitTest(centre) != button) return false;
    spaceHeld_ = button->WeakSelf();
    // Pointer id -1 tells the key apart from the default pointer, 0; SpaceUp uses the same id.
    relay->Raise(PointerEventType::PointerDown, {centre, -1});
    return true;
}

bool WidgetInput::SpaceUp() {
    const auto button = spaceHeld_.lock();
    // Cleared before any early return, so the next SpaceDown is accepted even if the button has
    // gone.
    spaceHeld_.reset();
    if (!button || button->IsDestroyed()) return false;
    auto* relay = RelayOf(*button);
    if (relay == nullptr) return false;
    relay->Raise(PointerEventType::PointerUp, {{}, -1});
    return true;
}

bool WidgetInput::TypeText(std::string_view utf8) {
    auto* field = Live<InputField>(focused_);
    if (field == nullptr) return false;
    field->AppendTextFromUser(utf8);
    return true;
}

bool WidgetInput::Backspace() {
    auto* field = Live<InputField>(focused_);
    if (field == nullptr) return false;
    std::string text = field->text;
    // Removes one whole UTF-8 character.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    // The loop dropped the continuation bytes; this drops the lead byte, or a lone ASCII one. For
    // "é" (C3 A9) the loop removes A9 and this line C3. An empty text stays empty and the key
    // still counts as taken.
    if (!text.empty()) text.pop_back();
    field->SetTextFromUser(std::move(text));
    return true;
}

bool WidgetInput::Enter() {
    if (Live<InputField>(focused_) == nullptr) return false;
    EndFocus(static_cast<int>(KeyboardStatus::Done));
    return true;
}

bool WidgetInput::Escape() {
    // An open list takes Escape first; a focused field is cancelled only when no list is open.
    if (Live<Dropdown>(open_) != nullptr) {
        open_.reset();
        return true;
    }
    if (Live<InputField>(focused_) == nullptr) return false;
    EndFocus(static_cast<int>(KeyboardStatus::Canceled));
    return true;
}

void WidgetInput::Focus(InputField* field) {
    if (Live<InputField>(focused_) == field) return;
    focused_ = field->GetObject().WeakSelf();
    scene_.GetScreen().SetOnScreenKeyboardVisible(true);
    field->SetKeyboardStatus(KeyboardStatus::Visible);
}

void WidgetInput::EndFocus(int status) {
    // Fetched before the reset, which would lose it. The status goes out last, when focus and
    // keyboard are already released.
    auto* field = Live<InputField>(focused_);
    focused_.reset();
    scene_.GetScreen().SetOnScreenKeyboardVisible(false);
    if (field != nullptr) field->SetKeyboardStatus(static_cast<KeyboardStatus>(status));
}

const SceneObject* WidgetInput::Pressed() const {
    const auto object = pressed_.lock();
    // The pointer's press takes precedence over the one held by Space.
    if (object) return object.get();
    const auto held = spaceHeld_.lock();
    return held.get();
}

const InputField* WidgetInput::Focused() const { return Live<InputField>(focused_); }
const Dropdown* WidgetInput::OpenDropdown() const { return Live<Dropdown>(open_); }

Rect WidgetInput::OptionRect(int index) const {
    const auto* dropdown = Live<Dropdown>(open_);
    return dropdown != nullptr ? OptionRectFor(*dropdown, index) : Rect{};
}

Rect WidgetInput::OptionRectFor(const Dropdown& dropdown, int index) {
    const auto* transform = dropdown.GetObject().GetComponent<RectTransform>();
    if (transform == nullptr) return {};
    const Rect box = transform->rect;
    const int count = static_cast<int>(dropdown.Options().size());
    // Below the box when the list fits there, else above it.
    const bool below = box.y - box.height * static_cast<float>(count) >= 0.0f;
    // Option 0 touches the box either way, and y is the row's lower edge. With height 20 and three
    // options, a box at y 100 has room (100 - 60 = 40), giving rows at 80, 60 and 40; a box at y
    // 50 has not (-10), giving 70, 90 and 110.
    const float y = below ? box.y - box.height * static_cast<float>(index + 1)
                          : box.YMax() + box.height * static_cast<float>(index);
    return {box.x, y, box.width, box.height};
}

}  // namespace companion
