#pragma once
// AvatarChooser: the wizard's avatar page as swipes reach it: the next or previous avatar model,
// wrapping at the ends. The avatar page (BotAvatar) derives from it; tests use a double.
//
// Threads: main thread only.

#include "platform/async/Task.h"

namespace companion {

class AvatarChooser {
public:
    virtual ~AvatarChooser() = default;

    virtual Task<void> NextButtonClicked() = 0;
    virtual Task<void> PrevButtonClicked() = 0;
};

}  // namespace companion
