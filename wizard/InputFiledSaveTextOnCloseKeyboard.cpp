/*
 * Passes a cancelled edit's text between two handlers: the keyboard status stores it and sets a
 * flag, and the next end of edit consumes both.
 */
#include "wizard/InputFiledSaveTextOnCloseKeyboard.h"

#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/InputField.h"

namespace companion {

void InputFiledSaveTextOnCloseKeyboard::Start() {
    inputField = GetObject().GetComponent<InputField>();
    // The handlers are subscribed only past this check, so they use inputField without testing it.
    if (inputField == nullptr) return;
    endEdit_ = inputField->onEndEdit.Subscribe(Bind(this, &InputFiledSaveTextOnCloseKeyboard::OnEndEdit));
    keyboardStatus_ = inputField->onKeyboardStatusChanged.Subscribe(
        Bind(this, &InputFiledSaveTextOnCloseKeyboard::OnKeyboardStatusChanged));
}

void InputFiledSaveTextOnCloseKeyboard::OnKeyboardStatusChanged(KeyboardStatus status) {
    if (status != KeyboardStatus::Canceled) return;
    // Reported before the field reverts: it still holds what was typed.
    keepOldTextInField = true;
    oldEditText = inputField->text;
}

void InputFiledSaveTextOnCloseKeyboard::OnEndEdit(const std::string& text) {
    if (!keepOldTextInField) return;
    // Cleared even when nothing is put back, so one cancel affects one edit end.
    keepOldTextInField = false;
    // With "Ann" reverted from a typed "Annab", text is "Ann" and the field gets "Annab" again.
    if (!oldEditText.empty() && text != oldEditText) inputField->text = oldEditText;
}

}  // namespace companion
