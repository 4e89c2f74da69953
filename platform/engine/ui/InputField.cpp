/*
 * Applies user typing and keyboard reports to the field, raising events only for real changes.
 * State is updated before the matching event is raised, so listeners that read the field see the
 * new values.
 */
#include "platform/engine/ui/InputField.h"

#include <utility>

#include "platform/engine/Screen.h"

namespace companion {

void InputField::SetTextFromUser(std::string value) {
    if (!interactable || value == text) return;
    text = std::move(value);
    onValueChanged.Raise(text);
}

void InputField::SetKeyboardStatus(KeyboardStatus status) {
    if (status == status_) return;
    if (status == KeyboardStatus::Visible) {
        if (!interactable) return;
        status_ = status;
        originalText_ = text;
        GetScreen().SetOnScreenKeyboardVisible(true);
        onKeyboardStatusChanged.Raise(status);
        return;
    }
    // Read before status_ is overwritten. A Canceled that arrives when no edit is open must not
    // bring back the text saved for an earlier edit.
    const bool wasEditing = status_ == KeyboardStatus::Visible;
    status_ = status;
    if (wasEditing) GetScreen().SetOnScreenKeyboardVisible(false);
    onKeyboardStatusChanged.Raise(status);
    if (status == KeyboardStatus::Canceled && wasEditing && text != originalText_) {
        text = originalText_;
        onValueChanged.Raise(text);
    }
    onEndEdit.Raise(text);
}

void InputField::OnDisable() {
    if (IsKeyboardVisible()) SetKeyboardStatus(KeyboardStatus::LostFocus);
}

}  // namespace companion
