#pragma once
// RecordingSetupMenu: the setup wizard as the rest of the app sees it, for tests. Its visibility is
// whatever the test sets; the key and paging calls are counted.
//
// Threads: main thread only, as for the interface.

#include "platform/wizard/SetupMenu.h"

namespace companion::test {

class RecordingSetupMenu final : public SetupMenu {
public:
    bool IsMenuVisible() const override { return visible; }
    void EscapePressed() override { ++escapePresses; }
    void EnterPressed() override { ++enterPresses; }
    Task<void> NextButtonClicked() override {
        ++nextClicks;
        return Task<void>::FromResult();
    }
    Task<void> PrevButtonClicked() override {
        ++prevClicks;
        return Task<void>::FromResult();
    }

    bool visible = false;
    int escapePresses = 0;
    int enterPresses = 0;
    int nextClicks = 0;
    int prevClicks = 0;
};

}  // namespace companion::test
