#pragma once
// FakeSetupMenu: the setup wizard's interface for tests of the components that follow it. The
// test plays the wizard's event sequences with the helpers below (each sets the visibility the
// real wizard has when it raises them) or raises the events itself. It starts visible, as the
// wizard shows its loading screen from the start. Paging and keys are counted.
//
// Thread rules: main thread only, as the wizard.

#include "platform/async/Task.h"
#include "platform/wizard/SetupMenu.h"

namespace companion::test {

class FakeSetupMenu final : public SetupMenu {
public:
    bool IsMenuVisible() const override { return visible; }
    void EscapePressed() override { ++escapes; }
    void EnterPressed() override { ++enters; }
    Task<void> NextButtonClicked() override {
        ++nexts;
        return Task<void>::FromResult();
    }
    Task<void> PrevButtonClicked() override {
        ++prevs;
        return Task<void>::FromResult();
    }

    // First run: the user finished the wizard's last page.
    void FinishFirstRun() {
        visible = false;
        OnMenuClosed.Raise();
        OnMenuClosedAfterAppStart.Raise();
    }
    // A later start: the stored profile was found and applied.
    void StartWithStoredProfile() {
        OnMenuOpenAtStartNotNeeded.Raise();
        visible = false;
        OnMenuClosed.Raise();
    }
    // Opened again from the main screen, and closed without finishing.
    void Open() {
        visible = true;
        OnMenuOpen.Raise();
    }
    void Close() {
        visible = false;
        OnMenuClosed.Raise();
    }

    bool visible = true;
    int escapes = 0;
    int enters = 0;
    int nexts = 0;
    int prevs = 0;
};

}  // namespace companion::test
