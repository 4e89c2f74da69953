#pragma once
// ReviewAppManager asks the store for its in-app review dialog once the user has spent enough time
// in the app: more than 600 s over all sessions and more than 120 s in the current one. The usage
// time of earlier sessions lives in the settings store under "timeSpentInTheApp"; it is read when
// the component is first enabled and written when the app is paused or quits. A session runs from
// the start, or from a resume, to the next pause; the review is requested at most once per session,
// and whether the dialog really shows is the store's decision. Review errors are logged with their
// code name and not retried in that session.
//
// Every save adds only the time since the session began or since the previous save, whichever is
// later, and nothing while the app is paused, so a pause followed by a quit (as a phone does it)
// counts the session once and the paused time not at all.
//
// Threads: main thread only.

#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace companion {

class InAppReview;
class Settings;

class ReviewAppManager : public Component {
public:
    static constexpr std::string_view TimeSpentInTheAppKey = "timeSpentInTheApp";
    static constexpr float TotalTimeBeforeReviewSeconds = 600.0f;
    static constexpr float SessionTimeBeforeReviewSeconds = 120.0f;

    // The store's review client and the device's settings store; both outlive the component.
    ReviewAppManager(InAppReview& reviewService, Settings& settings);

    // Read-only views, for tests and diagnostics.
    float TimeSpentInTheApp() const { return timeSpentInTheApp; }
    float CurrentSessionStartTime() const { return currentSessionStartTime; }
    bool TimeSpentInTheAppLoaded() const { return timeSpentInTheAppLoaded; }
    bool ShowInThisSesssion() const { return showInThisSesssion; }

    void SaveTimeSpentInTheApp();

protected:
    void OnEnable() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    Routine RequestReview();
    float Now() const;
    // Usage not yet added to timeSpentInTheApp.
    float UnsavedSessionTime(float now) const;

    InAppReview& reviewService_;
    Settings& settings_;

    // Connected on the first request, as the store's client is created on first use.
    InAppReview* _reviewManager = nullptr;
    float timeSpentInTheApp = 0.0f;
    float currentSessionStartTime = 0.0f;
    bool timeSpentInTheAppLoaded = false;
    bool showInThisSesssion = true;
    float lastSaveTime_ = 0.0f;
    bool paused_ = false;
    bool firstEnableDone_ = false;
};

}  // namespace companion
