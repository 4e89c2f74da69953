/*
 * Polls two keys each frame and hands each press to one receiver, with quitting as the last
 * resort.
 */
#include "shell/ExitApp.h"

#include "platform/engine/Input.h"
#include "platform/services/ApplicationService.h"
#include "platform/wizard/SetupMenu.h"

namespace companion {

ExitApp::ExitApp(ApplicationService& application) : application_(application) {}

bool ExitApp::MenuVisible() const {
    return BotConfigurationMenuController != nullptr && BotConfigurationMenuController->IsMenuVisible();
}

bool ExitApp::TakenByPanel() const {
    for (const auto& takes : BackKeyTakers) {
        // Calling an empty std::function throws, so it is tested first. The first taker to return
        // true ends the search.
        if (takes && takes()) return true;
    }
    return false;
}

void ExitApp::Update() {
    const Input& input = GetInput();
    if (input.GetKeyDown(KeyCode::Escape)) {
        if (MenuVisible()) {
            BotConfigurationMenuController->EscapePressed();
        } else if (!TakenByPanel()) {
            application_.RequestQuit();
        }
    }
    // Visibility is asked again here, since Escape in the same frame may have changed it.
    if (input.GetKeyDown(KeyCode::KeypadEnter) && MenuVisible()) BotConfigurationMenuController->EnterPressed();
}

}  // namespace companion
