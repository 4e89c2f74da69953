#pragma once
// How a failed exchange with the speech service becomes a cancellation: its error code and the
// details the user's notification and the log line show. 401 is a bad key or region, 403 a key
// without access, 429 too many requests (with the Retry-After the service gave), 5xx the service,
// a time-out, a connection that failed or dropped, an answer larger than the request allowed
// (ServiceError). The details never hold the key, a token or the
// service's body. Pure functions; safe from any thread.

#include <optional>
#include <string>

#include "adapters/cloudspeech/CloudSpeechTransfer.h"
#include "platform/speech/CancellationErrorCode.h"

namespace companion {

struct CloudSpeechError {
    CancellationErrorCode code = CancellationErrorCode::NoError;
    std::string details;

    // Nothing for an answer in 200-299.
    static std::optional<CloudSpeechError> Of(const CloudSpeechTransfer::Result& result);
};

}  // namespace companion
