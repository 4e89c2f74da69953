#pragma once
// PlayerNameScreen: the wizard page that asks for the name the companion calls the user by. It also
// carries "Delete Account", whose click the wizard's controller (and the chat generator) handle; the
// button can be pressed only while a profile with a name is being edited.
//
// Threads: main thread only.

#include "wizard/MenuScreen.h"

namespace companion {

class Button;
class InputField;

class PlayerNameScreen : public MenuScreen {
public:
    InputField* Input = nullptr;
    // Shortest accepted name, in UTF-16 code units.
    int MinimumFilledInTextLength = 1;
    Button* DeletePlayerData = nullptr;
    RichTextLabel* DeletePlayerDataLabel = nullptr;

    bool SetupScreen(PlayerBotConfiguration& playerBotConfiguration) override;
    bool IsScreenReady() override;
    bool SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) override;

protected:
    void LocalizeMenu(const std::string& language) override;
};

}  // namespace companion
