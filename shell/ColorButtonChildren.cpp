/*
 * Pointer events of one button drive the colour of two lists. The first enable paints them, looks
 * up the button and subscribes through a relay on its object; after that each handler just calls
 * Paint with its colour.
 */
#include "shell/ColorButtonChildren.h"

#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/PointerEventRelay.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/log/Log.h"

namespace companion {

void ColorButtonChildren::OnEnable() {
    if (firstEnableDone_) return;
    firstEnableDone_ = true;
    // Done before the button search, so the normal colour is applied even when no button is found.
    Paint(NormalColor);
    _button = GetObject().GetComponentInChildren<Button>();
    if (_button == nullptr) {
        Log::Warning("ColorButtonChildren on " + GetObject().Name() + " finds no button to follow.");
        return;
    }
    SceneObject& buttonObject = _button->GetObject();
    auto* relay = buttonObject.GetComponent<PointerEventRelay>();
    // A relay already on the button is reused, so a second one is added only when needed.
    if (relay == nullptr) relay = &buttonObject.AddComponent<PointerEventRelay>();
    pointerDown_ = relay->Subscribe(PointerEventType::PointerDown, Bind(this, &ColorButtonChildren::OnPointerDown));
    pointerUp_ = relay->Subscribe(PointerEventType::PointerUp, Bind(this, &ColorButtonChildren::OnPointerUp));
}

void ColorButtonChildren::Paint(const Color& color) {
    // Null entries are skipped, so an empty reference does not stop the rest from being painted.
    for (const auto& image : ColoredImages) {
        if (image != nullptr) image->color = color;
    }
    for (const auto& label : ColoredTexts) {
        if (label != nullptr) label->color = color;
    }
}

void ColorButtonChildren::OnPointerDown(const PointerEventData&) { Paint(PressedColor); }

void ColorButtonChildren::OnPointerUp(const PointerEventData&) { Paint(NormalColor); }

}  // namespace companion
