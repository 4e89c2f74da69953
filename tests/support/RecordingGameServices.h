#pragma once
// RecordingGameServices: the game-services platform for tests, its three services in one double
// (initialisation, consent check, push registration). Each step counts its calls and succeeds at
// once, unless the test made it fail (FailAt) or hold (HoldAt: the step completes when the test
// calls Complete). Registration answers the token "secret-push-token", which a test can look for
// in the logs. RaiseNotification delivers a notification as the push service would.
//
// Threads: main thread only, except RaiseNotification, which may be called from any thread.

#include <optional>
#include <string>
#include <vector>

#include "platform/async/TaskCompletionSource.h"
#include "platform/services/AnalyticsConsent.h"
#include "platform/services/GameServicesError.h"
#include "platform/services/GameServicesPlatform.h"
#include "platform/services/PushNotifications.h"

namespace companion::test {

class RecordingGameServices final : public GameServicesPlatform, public AnalyticsConsent, public PushNotifications {
public:
    enum class Step { Initialize, ConsentCheck, Register };
    static constexpr const char* Token = "secret-push-token";

    void FailAt(Step step, GameServicesErrorCode code) { failure_ = Failure{step, code}; }
    void HoldAt(Step step) { held_ = step; }
    // Completes the held step successfully.
    void Complete() {
        if (held_ == Step::Initialize) initialize_.SetResult();
        if (held_ == Step::ConsentCheck) consent_.SetResult({});
        if (held_ == Step::Register) register_.SetResult(PushRegistration{Token});
    }

    Task<void> InitializeAsync() override {
        ++initializeCalls;
        if (auto error = ErrorAt(Step::Initialize)) return Task<void>::FromException(error);
        if (held_ == Step::Initialize) return initialize_.GetTask();
        return Task<void>::FromResult();
    }
    Task<std::vector<std::string>> CheckForRequiredConsentsAsync() override {
        ++consentCalls;
        if (auto error = ErrorAt(Step::ConsentCheck)) return Task<std::vector<std::string>>::FromException(error);
        if (held_ == Step::ConsentCheck) return consent_.GetTask();
        return Task<std::vector<std::string>>::FromResult(std::vector<std::string>{"consent-a"});
    }
    Task<PushRegistration> RegisterAsync() override {
        ++registerCalls;
        if (auto error = ErrorAt(Step::Register)) return Task<PushRegistration>::FromException(error);
        if (held_ == Step::Register) return register_.GetTask();
        return Task<PushRegistration>::FromResult(PushRegistration{Token});
    }

    void RaiseNotification(const PushNotificationData& data) { NotificationReceived.Raise(data); }

    int initializeCalls = 0;
    int consentCalls = 0;
    int registerCalls = 0;

private:
    struct Failure {
        Step step;
        GameServicesErrorCode code;
    };
    std::exception_ptr ErrorAt(Step step) const {
        if (!failure_ || failure_->step != step) return nullptr;
        return std::make_exception_ptr(GameServicesException(failure_->code, "recorded game services"));
    }

    std::optional<Failure> failure_;
    std::optional<Step> held_;
    TaskCompletionSource<void> initialize_;
    TaskCompletionSource<std::vector<std::string>> consent_;
    TaskCompletionSource<PushRegistration> register_;
};

}  // namespace companion::test
