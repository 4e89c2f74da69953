#pragma once
// Why a synthesis was cancelled: the reason and, when the reason is an error, its code and a
// human-readable description from the engine. The details never hold the subscription key.
// A plain record: safe to copy and to pass between threads.

#include <string>

#include "platform/speech/CancellationErrorCode.h"
#include "platform/speech/CancellationReason.h"

namespace companion {

struct SpeechSynthesisCancellationDetails {
    CancellationReason Reason = CancellationReason::Error;
    CancellationErrorCode ErrorCode = CancellationErrorCode::NoError;
    std::string ErrorDetails;
};

}  // namespace companion
