#pragma once
// RecordingInAppReview: an InAppReview for tests. Each step answers the code the test set (None by
// default, with the review info "review-info"), completing at once, and every call is recorded with
// the info it was given.
//
// Threads: main thread only, as for the interface.

#include <string>
#include <vector>

#include "platform/services/InAppReview.h"

namespace companion::test {

class RecordingInAppReview final : public InAppReview {
public:
    Task<ReviewFlowRequest> RequestReviewFlow() override {
        ++requests;
        return Task<ReviewFlowRequest>::FromResult(ReviewFlowRequest{requestError, ReviewInfo{"review-info"}});
    }
    Task<ReviewErrorCode> LaunchReviewFlow(ReviewInfo info) override {
        launchedWith.push_back(info.handle);
        return Task<ReviewErrorCode>::FromResult(launchError);
    }

    ReviewErrorCode requestError = ReviewErrorCode::None;
    ReviewErrorCode launchError = ReviewErrorCode::None;

    int requests = 0;
    std::vector<std::string> launchedWith;
};

}  // namespace companion::test
