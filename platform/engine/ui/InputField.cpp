#include "platform/engine/ui/InputField.h"

#include <utility>

#include "platform/engine/Screen.h"
#include "platform/text/ValidUtf8.h"

namespace companion {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void InputField::SetTextFromUser(std::string value) {
    if (!interactable) return;
    // A new text that types after the one held (the usual edit) is checked from the start of the
    // held text's last character only, so that replacing the text key by key costs no more than
    // building each new text does.
    std::size_t checkedFrom = 0;
    if (value.size() >= text.size() && value.compare(0, text.size(), text) == 0) {
        checkedFrom = text.size();
        while (checkedFrom > 0 && text.size() - checkedFrom < 3 && IsContinuationByte(value[checkedFrom - 1])) {
            --checkedFrom;
        }
        if (checkedFrom > 0 && static_cast<unsigned char>(value[checkedFrom - 1]) >= 0xC0) --checkedFrom;
    }
    const std::string_view unchecked = std::string_view(value).substr(checkedFrom);
    if (!IsValidUtf8(unchecked)) {
        std::string valid = value.substr(0, checkedFrom);
        AppendValidUtf8(valid, unchecked);
        value = std::move(valid);
    }
    if (value == text) return;
    text = std::move(value);
    onValueChanged.Raise(text);
}

void InputField::AppendTextFromUser(std::string_view typed) {
    if (!interactable || typed.empty()) return;
    AppendValidUtf8(text, typed);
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
