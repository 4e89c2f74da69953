#pragma once
// UnavailableGameServicesPlatform: the game-services platform of a build that has none. Its
// initialisation fails at once with GameServicesException (NotAvailable).
//
// Threads: main thread, as for the interface; the task is complete when returned.

#include "platform/services/GameServicesPlatform.h"

namespace companion {

class UnavailableGameServicesPlatform final : public GameServicesPlatform {
public:
    Task<void> InitializeAsync() override;
};

}  // namespace companion
