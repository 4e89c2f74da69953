#pragma once
// A rich-text input field with the state of the on-screen keyboard it opens. The front-end (or a
// test) types through SetTextFromUser and reports the keyboard through SetKeyboardStatus; code sets
// `text` directly, which raises nothing, as a scene's input field does.
//
// Threads: main thread only.

#include <string>

#include "platform/async/Event.h"
#include "platform/engine/Component.h"

namespace companion {

enum class KeyboardStatus { Visible, Done, Canceled, LostFocus };

class InputField : public Component {
public:
    std::string text;
    bool interactable = true;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    // Raised on every change of the keyboard's status.
    Event<KeyboardStatus> onKeyboardStatusChanged;

    // A user edit: changes the text and raises onValueChanged when it differs.
    void SetTextFromUser(std::string value);
    // The keyboard opens (Visible) or closes (Done, Canceled, LostFocus); a close ends the edit and
    // raises onEndEdit with the current text.
    void SetKeyboardStatus(KeyboardStatus status);
    KeyboardStatus GetKeyboardStatus() const { return status_; }
    bool IsKeyboardVisible() const { return status_ == KeyboardStatus::Visible; }

private:
    KeyboardStatus status_ = KeyboardStatus::Done;
};

}  // namespace companion
