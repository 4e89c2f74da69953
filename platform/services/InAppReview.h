#pragma once
// InAppReview: the store's in-app review flow, in two steps. RequestReviewFlow asks the store for a
// review flow and answers either an error code or the review info that the launch needs;
// LaunchReviewFlow shows the store's dialog with that info (or decides not to: the store keeps its
// own quota) and answers an error code. Failures are codes in the answer, never exceptions; a task
// that fails anyway is a fault of the implementation.
//
// Threads: call from the main thread; the tasks may complete on any thread (a routine that awaits
// them continues on the main thread).

#include <string>

#include "platform/async/Task.h"
#include "platform/services/ReviewErrorCode.h"

namespace companion {

// What the store hands out for one launch; opaque to the app.
struct ReviewInfo {
    std::string handle;
};

struct ReviewFlowRequest {
    ReviewErrorCode error = ReviewErrorCode::None;
    ReviewInfo info;  // meaningful only when error is None
};

class InAppReview {
public:
    virtual ~InAppReview() = default;
    virtual Task<ReviewFlowRequest> RequestReviewFlow() = 0;
    virtual Task<ReviewErrorCode> LaunchReviewFlow(ReviewInfo info) = 0;
};

}  // namespace companion
