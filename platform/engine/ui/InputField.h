#pragma once
// A rich-text input field with the state of the on-screen keyboard it opens. The front-end (or a
// test) types through AppendTextFromUser (or replaces the whole text through SetTextFromUser) and
// reports the keyboard through SetKeyboardStatus; code sets `text` directly, which raises nothing,
// as a scene's input field does.
//
// What a user enters is valid UTF-8 once it is in the field: a byte sequence that is not (a
// keyboard or a script sending Latin-1, say) becomes U+FFFD, since the text goes on into records
// that must be UTF-8 (the stored profile's JSON). Typing costs what is typed, not the length of the
// text already held, so typing a long text is linear.
//
// An edit runs from the keyboard opening (Visible) to its closing:
// - Visible remembers the text as it was before the edit and sets the screen's keyboard flag.
// - Done and LostFocus keep what was typed.
// - Canceled puts the text from before the edit back and reports that as a value change.
// Every close raises onKeyboardStatusChanged, then (on cancel) onValueChanged, then onEndEdit with
// the text the field now holds, and clears the screen's keyboard flag. A field disabled while its
// keyboard is open loses focus. A field that is not interactable opens no keyboard.
//
// Threads: main thread only.

#include <string>
#include <string_view>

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

    // A user edit that replaces the text: changes it and raises onValueChanged when it differs.
    void SetTextFromUser(std::string value);
    // A user typing after what the field holds (one key, or a pasted text): raises onValueChanged
    // when anything was typed.
    void AppendTextFromUser(std::string_view typed);
    // The keyboard opens (Visible) or closes (Done, Canceled, LostFocus), as above.
    void SetKeyboardStatus(KeyboardStatus status);
    KeyboardStatus GetKeyboardStatus() const { return status_; }
    bool IsKeyboardVisible() const { return status_ == KeyboardStatus::Visible; }

protected:
    void OnDisable() override;

private:
    KeyboardStatus status_ = KeyboardStatus::Done;
    std::string originalText_;
};

}  // namespace companion
