#pragma once
// A small panel with two text fields, a description of the companion and warm-up questions, that
// the user can open and close. The show button activates the panel's root (`SceenRoot`), the close
// button deactivates it. Nothing reads the two fields: they hold what the user types, for the user.
//
// Threads: main thread only.

#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"

namespace companion {

class Button;
class InputField;
class SceneObject;

class ScriptedPromptScreen : public Component {
public:
    // Scene references.
    InputField* BotDescription = nullptr;
    InputField* WarmUpQuestions = nullptr;
    Button* ShowButton = nullptr;
    Button* CloseButton = nullptr;
    SceneObject* SceenRoot = nullptr;

    void Show();
    void Close();

protected:
    void Awake() override;

private:
    Subscription showClicked_;
    Subscription closeClicked_;
};

}  // namespace companion
