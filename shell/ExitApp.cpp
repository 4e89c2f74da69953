/*
 * Polls two keys each frame and routes them by whether the menu is visible.
 */
#include "shell/ExitApp.h"

#include "platform/engine/Input.h"
#include "platform/services/ApplicationService.h"
#include "platform/wizard/SetupMenu.h"

namespace companion {

ExitApp::ExitApp(ApplicationService& application) : application_(application) {}

bool ExitApp::MenuVisible() const {
    // An unset menu counts as hidden, so Escape then quits and keypad Enter does nothing; a true
    // result also tells the callers that the pointer is not null.
    return BotConfigurationMenuController != nullptr && BotConfigurationMenuController->IsMenuVisible();
}

void ExitApp::Update() {
    const Input& input = GetInput();
    if (input.GetKeyDown(KeyCode::Escape)) {
        if (MenuVisible()) {
            BotConfigurationMenuController->EscapePressed();
        } else {
            application_.RequestQuit();
        }
    }
    if (input.GetKeyDown(KeyCode::KeypadEnter) && MenuVisible()) BotConfigurationMenuController->EnterPressed();
}

}  // namespace companion
