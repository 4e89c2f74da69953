/*
 * The first enable starts a coroutine that may outlive its component: it uses the services through
 * its own reference parameters and holds the component by weak pointer. That pointer is checked
 * after each of the first two awaits and locked after the last, before any member is written.
 */
#include "shell/AppPushNotifications.h"

#include <string>
#include <utility>

#include "platform/engine/Bind.h"
#include "platform/log/Log.h"
#include "platform/services/AnalyticsConsent.h"
#include "platform/services/GameServicesError.h"
#include "platform/services/GameServicesPlatform.h"

namespace companion {

AppPushNotifications::AppPushNotifications(GameServicesPlatform& platform, AnalyticsConsent& consent,
                                           PushNotifications& push)
    : platform_(platform), consent_(consent), push_(push) {}

void AppPushNotifications::OnEnable() {
    // Guards against a later re-enable, which would start a second routine and register the device
    // again.
    if (firstEnableDone_) return;
    firstEnableDone_ = true;
    RegisterForPushNotifications(WeakSelf<AppPushNotifications>(), platform_, consent_, push_).Forget();
}

Task<void> AppPushNotifications::RegisterForPushNotifications(std::weak_ptr<AppPushNotifications> self,
                                                              GameServicesPlatform& platform, AnalyticsConsent& consent,
                                                              PushNotifications& push) {
    try {
        co_await platform.InitializeAsync();
        // A component gone by now ends the routine before the consent check and the registration
        // are started.
        if (self.expired()) co_return;
        co_await consent.CheckForRequiredConsentsAsync();
        if (self.expired()) co_return;
        {
            // The token is a secret: it leaves this scope unread.
            PushRegistration registration = co_await push.RegisterAsync();
            (void)registration;
        }
    } catch (const GameServicesException& error) {
        // A build or device without the service (the stand-ins answer NotAvailable) is expected and
        // told as information; any other failure stays the routine's unhandled error.
        if (error.Code() != GameServicesErrorCode::NotAvailable) throw;
        Log::Info(std::string("Push notifications are off: ") + error.what());
        co_return;
    }
    // Holding the strong pointer to the end keeps the component alive while its raw pointer is
    // bound and its members are written.
    auto strong = self.lock();
    if (!strong) co_return;
    Log::Info("Push notifications registered.");
    strong->notificationReceived_ =
        push.NotificationReceived.Subscribe(Bind(strong.get(), &AppPushNotifications::OnNotificationReceived));
    // Set after the subscription is stored, so IsListening() is not true before then.
    strong->listening_ = true;
}

void AppPushNotifications::OnNotificationReceived(const PushNotificationData&) { Log::Info("Data retrieved!"); }

}  // namespace companion
