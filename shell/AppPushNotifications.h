#pragma once
// AppPushNotifications registers the device with the game-services platform's push service when the
// app starts and listens for notifications while it runs. When first enabled it starts one
// fire-and-forget routine: initialise the platform, run the analytics consent check (its answer is
// not used), register for push (the token is received and dropped, never logged), log that the
// registration succeeded and subscribe to the notifications. Each notification logs
// "Data retrieved!" and nothing else. An error at any step ends the routine there and is logged as
// an unhandled error; nothing is retried in that run and the rest of the app is unaffected. A step
// answering NotAvailable (no game-services platform in this build or on this device) ends it too,
// with an information line: that is no fault.
//
// Threads: the routine starts and resumes on the main thread. The notification handler runs on the
// push service's thread and touches no state.

#include "platform/async/Subscription.h"
#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/services/PushNotifications.h"

namespace companion {

class AnalyticsConsent;
class GameServicesPlatform;

class AppPushNotifications : public Component {
public:
    // The game-services platform, its consent check and its push service; they outlive the scene.
    AppPushNotifications(GameServicesPlatform& platform, AnalyticsConsent& consent, PushNotifications& push);

    // True once registered and subscribed to the notifications.
    bool IsListening() const { return listening_; }

protected:
    void OnEnable() override;

private:
    // The services are taken by reference and the component weakly, so a component destroyed while
    // a step is pending is never touched again.
    static Task<void> RegisterForPushNotifications(std::weak_ptr<AppPushNotifications> self,
                                                   GameServicesPlatform& platform, AnalyticsConsent& consent,
                                                   PushNotifications& push);
    void OnNotificationReceived(const PushNotificationData& data);

    GameServicesPlatform& platform_;
    AnalyticsConsent& consent_;
    PushNotifications& push_;
    Subscription notificationReceived_;
    bool listening_ = false;
    bool firstEnableDone_ = false;
};

}  // namespace companion
