#pragma once
// UnavailableInAppReview: the in-app review of a platform without a store (the desktop and
// headless builds). Both steps answer StoreNotFound at once; no dialog is ever shown.
//
// Threads: main thread, as for the interface; the tasks are complete when returned.

#include "platform/services/InAppReview.h"

namespace companion {

class UnavailableInAppReview final : public InAppReview {
public:
    Task<ReviewFlowRequest> RequestReviewFlow() override;
    Task<ReviewErrorCode> LaunchReviewFlow(ReviewInfo info) override;
};

}  // namespace companion
