#pragma once
// An avatar page stand-in: counts the next and previous avatar requests. Main thread only.

#include "platform/async/Task.h"
#include "platform/wizard/AvatarChooser.h"

namespace companion::test {

class FakeAvatarChooser final : public AvatarChooser {
public:
    Task<void> NextButtonClicked() override {
        ++nexts;
        co_return;
    }
    Task<void> PrevButtonClicked() override {
        ++prevs;
        co_return;
    }

    int nexts = 0;
    int prevs = 0;
};

}  // namespace companion::test
