#pragma once
// GameServicesPlatform: the initialisation of the game-services platform, which its analytics and
// push services need first. The task fails with GameServicesException when the platform cannot be
// initialised.
//
// Threads: call from the main thread; the task may complete on any thread.

#include "platform/async/Task.h"

namespace companion {

class GameServicesPlatform {
public:
    virtual ~GameServicesPlatform() = default;
    virtual Task<void> InitializeAsync() = 0;
};

}  // namespace companion
