#pragma once
// ExitApp handles the back key and the keypad Enter key, once per frame. Back (Escape) going down
// goes to the setup wizard while it is visible (its loading screen or its pages), else to the first
// panel over the main screen that takes it (the chat log closes), and quits the app otherwise;
// keypad Enter going down goes to the wizard while it is visible.
//
// Threads: main thread only.

#include <functional>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class ApplicationService;
class SetupMenu;

class ExitApp : public Component {
public:
    explicit ExitApp(ApplicationService& application);

    SceneRef<SetupMenu> BotConfigurationMenuController;
    // Panels that close on the back key before it quits: each returns true when it took the key.
    std::vector<std::function<bool()>> BackKeyTakers;

protected:
    void Update() override;

private:
    bool MenuVisible() const;
    bool TakenByPanel() const;

    ApplicationService& application_;
};

}  // namespace companion
