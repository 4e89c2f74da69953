#pragma once
// What the animation controller needs of the setup wizard controller: its event raised each time
// the wizard closes (OnMenuClosed), after which the chosen avatar is shown. The wizard controller
// (BotConfigurationMenuController) implements it; tests use a double. Main thread only.

#include "platform/async/Event.h"

namespace companion {

class SetupMenuEvents {
public:
    virtual ~SetupMenuEvents() = default;

    virtual Event<>& MenuClosedEvent() = 0;
};

}  // namespace companion
