// SpeechToText: the reactions to the world around a press. The microphone permission is asked for
// at the first press that lacks it; a recognizer cancelled by a lost network leads to a
// connectivity check on the next frame and a restart if the network is back while the button is
// held; any other cancellation ends the press.

#include <utility>

#include "config/CheckInternetConnectionService.h"
#include "platform/engine/Bind.h"
#include "platform/engine/microphone/MicrophonePermission.h"
#include "platform/log/Log.h"
#include "platform/speech/recognition/SpeechRecognizer.h"
#include "speech/SpeechToText.h"

namespace companion {

bool SpeechToText::GetMicrofonePermission() {
    if (micPermissionGranted.load(std::memory_order_acquire)) return true;
    if (permission_.HasUserAuthorizedPermission(MicrophonePermission::RecordAudio)) {
        micPermissionGranted.store(true, std::memory_order_release);
        return true;
    }
    PermissionCallbacks callbacks;
    callbacks.PermissionGranted = Bind(this, [](SpeechToText& self, const std::string&) {
        self.micPermissionGranted.store(true, std::memory_order_release);
        Log::Info("Microfone Permision Granted");
    });
    callbacks.PermissionDenied = Bind(this, [](SpeechToText& self, const std::string&) {
        self.micPermissionGranted.store(false, std::memory_order_release);
        Log::Error("ERROR: Microphone access denied. This app cannot function without access to the microphone.");
    });
    permission_.RequestUserPermission(MicrophonePermission::RecordAudio, std::move(callbacks));
    return false;
}

// ---------------------------------------------------------------------------------------------
// Cancellation (the recognizer's thread)

void SpeechToText::CanceledHandler(const SpeechRecognitionCanceledEventArgs& e) {
    Log::Info("--------CANCELED: Reason=" + std::string(CancellationReasonName(e.Reason)));
    if (e.Reason == CancellationReason::Error) {
        Log::Info("CANCELED: ErrorDetails=" + e.ErrorDetails);
        Log::Info("CANCELED: Did you update the subscription info?");
        // Only a lost network can come back while the button is held; any other error would fail
        // again at once, so it ends the press instead of restarting in a loop.
        if (e.ErrorCode == CancellationErrorCode::ConnectionFailure ||
            e.ErrorCode == CancellationErrorCode::ServiceTimeout ||
            e.ErrorCode == CancellationErrorCode::ServiceUnavailable) {
            _setCheckInternetConnection.store(true, std::memory_order_release);
            return;
        }
        // The press ends here also when its release came first: its stop is then waiting for this
        // very answer, and nothing else would complete it.
        _stopRecognitionAtRecognizedHandler.store(false, std::memory_order_release);
        microfoneRecordingToggle.store(false, std::memory_order_release);
        RaiseCompleted("", NotifcationType::TryAgain);
        return;
    }
    RaiseCompleted("");
}

// ---------------------------------------------------------------------------------------------
// Frame step: the connectivity reaction

void SpeechToText::Update() {
    if (const auto notification = queuedNotification_.exchange(std::nullopt, std::memory_order_acq_rel)) {
        ShowNotification(*notification);
    }
    if (!_setCheckInternetConnection.exchange(false, std::memory_order_acq_rel)) return;
    if (CheckInternetConnectionService == nullptr) {
        // Nobody can tell whether the network is back, so the press ends as if it were not.
        RaiseCompleted("");
        return;
    }
    // One subscription at a time: two cancellations before one answer still get one answer.
    if (!connectivitySubscription_) {
        connectivitySubscription_ = CheckInternetConnectionService->OnCheckInternetConnectionEvent.Subscribe(
            Bind(this, &SpeechToText::OnCheckInternetConnectionUpdate));
    }
    CheckInternetConnectionService->StartCheckInternetConnection();
}

void SpeechToText::OnCheckInternetConnectionUpdate(bool isConnected) {
    connectivitySubscription_.Reset();
    if (isConnected) {
        Log::Info("--------SpeechToText - Internet Available");
        const bool pressed = IsSpeechButtonPressed && IsSpeechButtonPressed();
        if (MicrofoneRecordingToggle() && pressed) {
            StartRecognitionInternal(true).Forget();
            return;
        }
    } else {
        Log::Info("--------SpeechToText - Internet Not Available");
    }
    RaiseCompleted("");
}

}  // namespace companion
