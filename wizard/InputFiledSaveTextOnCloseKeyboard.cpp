/*
 * Keeps the last two texts the input field reported and uses the older one to undo the revert of a
 * cancelled keyboard. The revert's value change must therefore arrive before the edit ends.
 */
#include "wizard/InputFiledSaveTextOnCloseKeyboard.h"

#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/InputField.h"

namespace companion {

void InputFiledSaveTextOnCloseKeyboard::Start() {
    inputField = GetObject().GetComponent<InputField>();
    if (inputField == nullptr) return;
    endEdit_ = inputField->onEndEdit.Subscribe(Bind(this, &InputFiledSaveTextOnCloseKeyboard::OnEndEdit));
    valueChanged_ =
        inputField->onValueChanged.Subscribe(Bind(this, &InputFiledSaveTextOnCloseKeyboard::OnValueChanged));
    keyboardStatus_ = inputField->onKeyboardStatusChanged.Subscribe(
        Bind(this, &InputFiledSaveTextOnCloseKeyboard::OnKeyboardStatusChanged));
}

void InputFiledSaveTextOnCloseKeyboard::OnValueChanged(const std::string& currentText) {
    // After typing "Ana" over "Bo", cancel reports "Bo": oldEditText becomes "Ana", editText "Bo",
    // and OnEndEdit puts "Ana" back.
    oldEditText = editText;
    editText = currentText;
}

void InputFiledSaveTextOnCloseKeyboard::OnKeyboardStatusChanged(KeyboardStatus status) {
    if (status == KeyboardStatus::Canceled) keepOldTextInField = true;
}

void InputFiledSaveTextOnCloseKeyboard::OnEndEdit(const std::string&) {
    // Without a cancel the field keeps its text.
    if (keepOldTextInField && !oldEditText.empty()) {
        editText = oldEditText;
        inputField->text = oldEditText;
        keepOldTextInField = false;
    }
}

}  // namespace companion
