#pragma once
// PlayerNameScreen: the wizard page that asks for the name the companion calls the user by. It also
// carries "Delete Account", whose click the wizard's controller (and the chat generator) handle; the
// button can be pressed only while a profile with a name is being edited.
//
// Threads: main thread only.

#include "platform/engine/SceneRef.h"
#include "wizard/MenuScreen.h"

namespace companion {

class Button;
class InputField;

class PlayerNameScreen : public MenuScreen {
public:
    SceneRef<InputField> Input;
    // Shortest accepted name, in UTF-16 code units.
    int MinimumFilledInTextLength = 1;
    SceneRef<Button> DeletePlayerData;
    SceneRef<RichTextLabel> DeletePlayerDataLabel;

    bool SetupScreen(PlayerBotConfiguration& playerBotConfiguration) override;
    bool IsScreenReady() override;
    bool SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) override;

protected:
    void LocalizeMenu(const std::string& language) override;
};

}  // namespace companion
