#pragma once
// InputFiledSaveTextOnCloseKeyboard: sits on a name input field and keeps what the user typed when
// the on-screen keyboard is dismissed with cancel. The field itself reverts to its text from before
// the edit on cancel and reports that as a value change; this component takes the typed text when
// the keyboard reports the cancel (which the field does before it reverts) and puts it back when the
// edit ends. An empty typed text is not put back: the field keeps its text from before the edit.
//
// It copies the text once per cancelled edit, not at every key, so typing a long text stays
// linear; and a cancel with nothing typed leaves the field as it is.
//
// Threads: main thread only.

#include <string>

#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class InputField;
enum class KeyboardStatus;

class InputFiledSaveTextOnCloseKeyboard : public Component {
protected:
    void Start() override;

private:
    void OnKeyboardStatusChanged(KeyboardStatus status);
    void OnEndEdit(const std::string& text);

    SceneRef<InputField> inputField;
    // The text the field held when the keyboard was cancelled.
    std::string oldEditText;
    bool keepOldTextInField = false;
    Subscription endEdit_;
    Subscription keyboardStatus_;
};

}  // namespace companion
