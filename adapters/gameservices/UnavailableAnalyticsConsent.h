#pragma once
// UnavailableAnalyticsConsent: the consent check of a build without an analytics service. It fails
// at once with GameServicesException (NotAvailable).
//
// Threads: main thread, as for the interface; the task is complete when returned.

#include "platform/services/AnalyticsConsent.h"

namespace companion {

class UnavailableAnalyticsConsent final : public AnalyticsConsent {
public:
    Task<std::vector<std::string>> CheckForRequiredConsentsAsync() override;
};

}  // namespace companion
