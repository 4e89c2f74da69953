/*
 * Answers registration with an already failed task, so there is no PushRegistration to read, only
 * the exception it carries.
 */
#include "adapters/gameservices/UnavailablePushNotifications.h"

#include <exception>

#include "platform/services/GameServicesError.h"

namespace companion {

Task<PushRegistration> UnavailablePushNotifications::RegisterAsync() {
    return Task<PushRegistration>::FromException(std::make_exception_ptr(
        GameServicesException(GameServicesErrorCode::NotAvailable, "no push service on this device")));
}

}  // namespace companion
