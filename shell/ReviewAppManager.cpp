/*
 * Adds up usage time and uses it to decide when to ask for a review. Update compares stored plus
 * unsaved time with the limits and starts RequestReview; pause and quit go through
 * SaveTimeSpentInTheApp, which moves unsaved time into the stored total. All times come from Now,
 * in seconds since startup.
 */
#include "shell/ReviewAppManager.h"

#include <algorithm>
#include <string>

#include "platform/engine/Settings.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"
#include "platform/services/InAppReview.h"

namespace companion {

ReviewAppManager::ReviewAppManager(InAppReview& reviewService, Settings& settings)
    : reviewService_(reviewService), settings_(settings) {}

float ReviewAppManager::Now() const { return static_cast<float>(GetTime().RealtimeSinceStartup()); }

float ReviewAppManager::UnsavedSessionTime(float now) const {
    if (paused_) return 0.0f;
    // With a session start of 100, a save at 160 and now at 200, 40 seconds are unsaved; after a
    // resume at 500 the session start is the later one and counts instead.
    return now - std::max(currentSessionStartTime, lastSaveTime_);
}

void ReviewAppManager::OnEnable() {
    if (firstEnableDone_) return;
    firstEnableDone_ = true;
    if (settings_.HasKey(TimeSpentInTheAppKey)) timeSpentInTheApp = settings_.GetFloat(TimeSpentInTheAppKey);
    timeSpentInTheAppLoaded = true;
}

void ReviewAppManager::Update() {
    if (!showInThisSesssion) return;
    const float now = Now();
    if (!(timeSpentInTheApp + UnsavedSessionTime(now) > TotalTimeBeforeReviewSeconds)) return;
    if (!(now - currentSessionStartTime > SessionTimeBeforeReviewSeconds)) return;
    // Cleared before the request starts, so the next frames don't start another.
    showInThisSesssion = false;
    if (_reviewManager == nullptr) _reviewManager = &reviewService_;
    StartRoutine(RequestReview());
}

Routine ReviewAppManager::RequestReview() {
    const ReviewFlowRequest request = co_await _reviewManager->RequestReviewFlow();
    if (request.error != ReviewErrorCode::None) {
        Log::Error("Error " + std::string(ReviewErrorCodeName(request.error)));
        co_return;
    }
    const ReviewErrorCode launched = co_await _reviewManager->LaunchReviewFlow(request.info);
    if (launched != ReviewErrorCode::None) Log::Error("Error " + std::string(ReviewErrorCodeName(launched)));
}

void ReviewAppManager::SaveTimeSpentInTheApp() {
    // Before the stored total is read, a save would overwrite it with this run's time alone.
    if (!timeSpentInTheAppLoaded) return;
    const float now = Now();
    timeSpentInTheApp += UnsavedSessionTime(now);
    lastSaveTime_ = now;
    settings_.SetFloat(TimeSpentInTheAppKey, timeSpentInTheApp);
}

void ReviewAppManager::OnApplicationPause(bool paused) {
    if (paused) {
        // Saved before paused_ is set, since UnsavedSessionTime returns 0 while paused.
        SaveTimeSpentInTheApp();
        paused_ = true;
        return;
    }
    paused_ = false;
    currentSessionStartTime = Now();
    showInThisSesssion = true;
}

void ReviewAppManager::OnApplicationQuit() { SaveTimeSpentInTheApp(); }

}  // namespace companion
