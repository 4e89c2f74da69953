#include "platform/engine/ui/InputField.h"

#include <utility>

namespace companion {

void InputField::SetTextFromUser(std::string value) {
    if (!interactable || value == text) return;
    text = std::move(value);
    onValueChanged.Raise(text);
}

void InputField::SetKeyboardStatus(KeyboardStatus status) {
    if (status == status_) return;
    status_ = status;
    onKeyboardStatusChanged.Raise(status);
    if (status != KeyboardStatus::Visible) onEndEdit.Raise(text);
}

}  // namespace companion
