/*
 * Answers the consent check with an already failed task, so the error reaches the caller through
 * the task, not as a throw.
 */
#include "adapters/gameservices/UnavailableAnalyticsConsent.h"

#include <exception>

#include "platform/services/GameServicesError.h"

namespace companion {

Task<std::vector<std::string>> UnavailableAnalyticsConsent::CheckForRequiredConsentsAsync() {
    return Task<std::vector<std::string>>::FromException(std::make_exception_ptr(
        GameServicesException(GameServicesErrorCode::NotAvailable, "no analytics service on this device")));
}

}  // namespace companion
