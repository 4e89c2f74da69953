#pragma once
// UnavailablePushNotifications: the push service of a build that has none. Registration fails at
// once with GameServicesException (NotAvailable); no notification ever arrives.
//
// Threads: main thread, as for the interface; the task is complete when returned.

#include "platform/services/PushNotifications.h"

namespace companion {

class UnavailablePushNotifications final : public PushNotifications {
public:
    Task<PushRegistration> RegisterAsync() override;
};

}  // namespace companion
