#pragma once
// PushNotifications: the push service of the game-services platform. RegisterAsync registers this
// device and answers its push token; the task fails with GameServicesException when registration
// is not possible. NotificationReceived is raised for each notification that arrives while the app
// runs, with the notification's data.
//
// The push token is a secret: never log, show or store it.
//
// Threads: call RegisterAsync from the main thread; its task may complete on any thread.
// NotificationReceived is raised on whichever thread the service delivers on.

#include <map>
#include <string>

#include "platform/async/Event.h"
#include "platform/async/Task.h"

namespace companion {

struct PushRegistration {
    std::string token;  // secret
};

// A notification's data: string keys to their values as the service delivers them.
using PushNotificationData = std::map<std::string, std::string>;

class PushNotifications {
public:
    virtual ~PushNotifications() = default;
    virtual Task<PushRegistration> RegisterAsync() = 0;

    Event<const PushNotificationData&> NotificationReceived;
};

}  // namespace companion
