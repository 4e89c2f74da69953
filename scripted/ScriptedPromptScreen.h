#pragma once
// A small panel with two text fields, a description of the companion and warm-up questions, that
// the user can open and close. The show button activates the panel's root (`SceenRoot`), the close
// button deactivates it. Nothing reads the two fields: they hold what the user types, for the user.
//
// Threads: main thread only.

#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class Button;
class InputField;
class SceneObject;

class ScriptedPromptScreen : public Component {
public:
    // Scene references.
    SceneRef<InputField> BotDescription;
    SceneRef<InputField> WarmUpQuestions;
    SceneRef<Button> ShowButton;
    SceneRef<Button> CloseButton;
    SceneRef<SceneObject> SceenRoot;

    void Show();
    void Close();

protected:
    void Awake() override;

private:
    Subscription showClicked_;
    Subscription closeClicked_;
};

}  // namespace companion
