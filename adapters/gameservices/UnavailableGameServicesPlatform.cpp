/*
 * Answers initialisation with an already failed task; the exception is carried inside it and not
 * thrown from the call.
 */
#include "adapters/gameservices/UnavailableGameServicesPlatform.h"

#include <exception>

#include "platform/services/GameServicesError.h"

namespace companion {

Task<void> UnavailableGameServicesPlatform::InitializeAsync() {
    return Task<void>::FromException(std::make_exception_ptr(
        GameServicesException(GameServicesErrorCode::NotAvailable, "no game-services platform on this device")));
}

}  // namespace companion
