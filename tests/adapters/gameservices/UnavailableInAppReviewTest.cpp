/*
 * Checks that the request and launch steps each return a finished task carrying an error code as
 * its value, not as an exception.
 */
#include "adapters/gameservices/UnavailableInAppReview.h"

#include <gtest/gtest.h>

namespace companion {
namespace {

TEST(UnavailableInAppReviewTest, BothStepsReportThatThereIsNoStore) {
    UnavailableInAppReview review;
    auto request = review.RequestReviewFlow();
    ASSERT_TRUE(request.IsReady());
    EXPECT_EQ(request.Result().error, ReviewErrorCode::StoreNotFound);
    auto launch = review.LaunchReviewFlow(ReviewInfo{"x"});
    ASSERT_TRUE(launch.IsReady());
    EXPECT_EQ(launch.Result(), ReviewErrorCode::StoreNotFound);
    EXPECT_EQ(ReviewErrorCodeName(launch.Result()), "StoreNotFound");
}

}  // namespace
}  // namespace companion
