#pragma once
// A setup wizard stand-in for tests of the subsystems that react to it: the test raises its four
// events itself and sets whether it is visible; the back key, Enter and paging are counted.
// Main thread only.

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
        co_return;
    }
    Task<void> PrevButtonClicked() override {
        ++prevs;
        co_return;
    }

    bool visible = false;
    int escapes = 0;
    int enters = 0;
    int nexts = 0;
    int prevs = 0;
};

}  // namespace companion::test
