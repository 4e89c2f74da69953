/*
 * Checks that the consent request returns a task that has already failed, and that the failure
 * surfaces as an exception from Result().
 */
#include "adapters/gameservices/UnavailableAnalyticsConsent.h"

#include <gtest/gtest.h>

#include "platform/services/GameServicesError.h"

namespace companion {
namespace {

TEST(UnavailableAnalyticsConsentTest, FailsAtOnceWithNotAvailable) {
    UnavailableAnalyticsConsent service;
    auto task = service.CheckForRequiredConsentsAsync();
    // Result() is taken only from a finished task, so a pending one ends the test here.
    ASSERT_TRUE(task.IsReady());
    try {
        (void)std::move(task).Result();
        FAIL() << "the analytics service is not available";
    } catch (const GameServicesException& error) {
        EXPECT_EQ(error.Code(), GameServicesErrorCode::NotAvailable);
        EXPECT_NE(std::string(error.what()).find("NotAvailable"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace companion
