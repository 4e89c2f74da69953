#pragma once
// The argument of a Canceled event: why recognition ended without the app asking for it (an error,
// or the end of the audio stream) or because it did (CancelledByUser), with the error's code and a
// human-readable description when the reason is an error. The details never hold the subscription
// key. A plain record: safe to copy and to pass between threads.

#include <string>

#include "platform/speech/CancellationErrorCode.h"
#include "platform/speech/CancellationReason.h"

namespace companion {

struct SpeechRecognitionCanceledEventArgs {
    std::string SessionId;
    CancellationReason Reason = CancellationReason::Error;
    CancellationErrorCode ErrorCode = CancellationErrorCode::NoError;
    std::string ErrorDetails;
};

}  // namespace companion
