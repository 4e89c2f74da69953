#pragma once
// ExitApp handles the back key and the keypad Enter key, once per frame. Back (Escape) going down
// goes to the setup wizard while it is visible (its loading screen or its pages) and quits the app
// otherwise; keypad Enter going down goes to the wizard while it is visible.
//
// Threads: main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class ApplicationService;
class SetupMenu;

class ExitApp : public Component {
public:
    explicit ExitApp(ApplicationService& application);

    SceneRef<SetupMenu> BotConfigurationMenuController;

protected:
    void Update() override;

private:
    bool MenuVisible() const;

    ApplicationService& application_;
};

}  // namespace companion
