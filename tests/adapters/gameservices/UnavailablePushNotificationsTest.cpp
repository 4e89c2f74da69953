/*
 * Checks that push registration hands back a finished task whose Result() throws an exception with
 * both a code and a readable message.
 */
#include "adapters/gameservices/UnavailablePushNotifications.h"

#include <gtest/gtest.h>

#include "platform/services/GameServicesError.h"

namespace companion {
namespace {

TEST(UnavailablePushNotificationsTest, FailsAtOnceWithNotAvailable) {
    UnavailablePushNotifications service;
    auto task = service.RegisterAsync();
    ASSERT_TRUE(task.IsReady());
    try {
        (void)std::move(task).Result();
        // FAIL() records the failure and returns without throwing, so the handler below cannot
        // hide it.
        FAIL() << "the push service is not available";
    } catch (const GameServicesException& error) {
        EXPECT_EQ(error.Code(), GameServicesErrorCode::NotAvailable);
        EXPECT_NE(std::string(error.what()).find("NotAvailable"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace companion
