#pragma once
// SetupMenu: what the rest of the app (avatar, scripted lines, shell) needs of the setup wizard's
// controller, declared here so that those subsystems do not depend on the wizard itself. The
// controller (BotConfigurationMenuController) derives from it; tests use a double.
//
// The four events carry no arguments: OnMenuOpen (the wizard is shown), OnMenuClosed (it is hidden,
// any way), OnMenuClosedAfterAppStart (finished with Next on its last page, once saved and hidden),
// OnMenuOpenAtStartNotNeeded (a saved profile was found and applied at start-up).
//
// Threads: main thread only.

#include "platform/async/Event.h"
#include "platform/async/Task.h"

namespace companion {

class SetupMenu {
public:
    virtual ~SetupMenu() = default;

    Event<> OnMenuOpen;
    Event<> OnMenuClosed;
    Event<> OnMenuClosedAfterAppStart;
    Event<> OnMenuOpenAtStartNotNeeded;

    // True while the loading overlay or the wizard's root is shown.
    virtual bool IsMenuVisible() const = 0;
    // The back key and the keypad Enter key while the wizard is visible.
    virtual void EscapePressed() = 0;
    virtual void EnterPressed() = 0;
    // Paging, as the Next and Previous buttons (and swipes) do.
    virtual Task<void> NextButtonClicked() = 0;
    virtual Task<void> PrevButtonClicked() = 0;
};

}  // namespace companion
