#pragma once
// AnalyticsConsent: the analytics service's check for the consents that the user's region requires
// before data may be collected. It answers the identifiers of those consents (none where nothing is
// required); the task fails with GameServicesException when the check cannot be made.
//
// Threads: call from the main thread; the task may complete on any thread.

#include <string>
#include <vector>

#include "platform/async/Task.h"

namespace companion {

class AnalyticsConsent {
public:
    virtual ~AnalyticsConsent() = default;
    virtual Task<std::vector<std::string>> CheckForRequiredConsentsAsync() = 0;
};

}  // namespace companion
