/*
 * Both steps return tasks that succeed and carry StoreNotFound as a value, so callers must check
 * the code, not catch.
 */
#include "adapters/gameservices/UnavailableInAppReview.h"

namespace companion {

Task<ReviewFlowRequest> UnavailableInAppReview::RequestReviewFlow() {
    return Task<ReviewFlowRequest>::FromResult(ReviewFlowRequest{ReviewErrorCode::StoreNotFound, {}});
}

Task<ReviewErrorCode> UnavailableInAppReview::LaunchReviewFlow(ReviewInfo) {
    return Task<ReviewErrorCode>::FromResult(ReviewErrorCode::StoreNotFound);
}

}  // namespace companion
