/*
 * Probes for a connection with one short GET request, raises the outcome as an event and shows or
 * hides the no-connection screen to match. The button found under that screen starts another
 * probe. One in-progress flag, shared by the start, the routine and the disable handler, keeps
 * probes from overlapping.
 */
#include "config/CheckInternetConnectionService.h"

#include <chrono>
#include <exception>

#include "platform/async/MainThread.h"
#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"

namespace companion {

namespace {
// Long enough for an ordinary mobile connection, short enough that the user is not kept waiting.
constexpr std::chrono::milliseconds kProbeTimeout{1000};
}  // namespace

CheckInternetConnectionService::CheckInternetConnectionService(HttpClient& http) : http_(http) {}

// Wires the button on the first enable only, so enabling again adds no second subscription. The
// screen must be assigned by then, because the flag is set even when the screen or button is
// missing.
void CheckInternetConnectionService::OnEnable() {
    if (firstEnableDone_) return;
    firstEnableDone_ = true;
    if (NoInternetConnectionScreen == nullptr) return;
    RetryCheckInternetConnectionBtn = NoInternetConnectionScreen->GetComponentInChildren<Button>();
    if (RetryCheckInternetConnectionBtn == nullptr) return;
    retryClickSubscription_ = RetryCheckInternetConnectionBtn->onClick.Subscribe(
        Bind(this, &CheckInternetConnectionService::StartCheckInternetConnection));
}

void CheckInternetConnectionService::OnDisable() {
    // Disabling stops the probe routine; without this no probe could ever start again.
    checkInternetInProgress = false;
}

void CheckInternetConnectionService::StartCheckInternetConnection() {
    COMPANION_ASSERT_MAIN_THREAD();
    if (checkInternetInProgress) return;
    checkInternetInProgress = true;
    // A routine that did not start will never clear the flag itself, and leaving it set would
    // block later probes.
    if (!StartRoutine(CheckInternetConnection()).Valid()) checkInternetInProgress = false;
}

Routine CheckInternetConnectionService::CheckInternetConnection() {
    HttpRequest request;
    request.method = "GET";
    request.url = ProbeAddress;
    request.timeout = kProbeTimeout;

    bool connected = false;
    try {
        auto exchange = http_.Send(std::move(request));
        const HttpResponse& response = co_await exchange;
        connected = response.IsSuccess();
    } catch (const std::exception&) {
        // Any failure to get an answer, the time-out included, means no connection.
        connected = false;
    }
    Log::Info(connected ? "Success" : "Error");

    // The flag is still set here, so a handler that asks for a new probe from inside Raise is
    // ignored.
    OnCheckInternetConnectionEvent.Raise(connected);
    checkInternetInProgress = false;

    if (connected) {
        Log::App("CheckInternetConnectionService - Internet Available!");
    } else {
        Log::App("CheckInternetConnectionService - Internet Not Available");
    }
    if (NoInternetConnectionScreen != nullptr) NoInternetConnectionScreen->SetActive(!connected);
}

}  // namespace companion
