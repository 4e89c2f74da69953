#pragma once
// InputFiledSaveTextOnCloseKeyboard: sits on a name input field and keeps what the user typed when
// the on-screen keyboard is dismissed with cancel. The field itself reverts to its text from before
// the edit on cancel and reports that as a value change; this component remembers the text before
// that last change and puts it back when the edit ends.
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
    void OnValueChanged(const std::string& currentText);
    void OnKeyboardStatusChanged(KeyboardStatus status);
    void OnEndEdit(const std::string& text);

    SceneRef<InputField> inputField;
    std::string editText;
    std::string oldEditText;
    bool keepOldTextInField = false;
    Subscription endEdit_;
    Subscription valueChanged_;
    Subscription keyboardStatus_;
};

}  // namespace companion
