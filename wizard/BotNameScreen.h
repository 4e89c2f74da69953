#pragma once
// BotNameScreen: the wizard page that asks for the companion's name. A see-through mask (scene
// content) is shown exactly while this page is shown.
//
// Threads: main thread only.

#include "platform/engine/SceneRef.h"
#include "wizard/MenuScreen.h"

namespace companion {

class InputField;
class SceneObject;

class BotNameScreen : public MenuScreen {
public:
    SceneRef<SceneObject> UiSeetroughtMask;
    SceneRef<InputField> Input;
    // Shortest accepted name, in UTF-16 code units.
    int MinimumFilledInTextLength = 1;

    bool SetupScreen(PlayerBotConfiguration& playerBotConfiguration) override;
    bool IsScreenReady() override;
    bool SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace companion
