/*
 * Turns the outcome of one HTTP exchange into an error code and a readable sentence, or into
 * nothing when it succeeded. The transfer's own failure is judged first and the status only when
 * there was none, so a broken exchange never passes on its status. The recognizer raises the
 * result as its cancellation.
 */
#include "adapters/cloudspeech/CloudSpeechError.h"

namespace companion {

std::optional<CloudSpeechError> CloudSpeechError::Of(const CloudSpeechTransfer::Result& result) {
    using Failure = CloudSpeechTransfer::Failure;
    switch (result.failure) {
        case Failure::Timeout:
            return CloudSpeechError{CancellationErrorCode::ServiceTimeout,
                                    "The speech service did not answer in time (" + result.error + ")."};
        case Failure::Connection:
            return CloudSpeechError{CancellationErrorCode::ConnectionFailure,
                                    "The connection to the speech service failed (" + result.error + ")."};
        case Failure::TooLarge:
            return CloudSpeechError{CancellationErrorCode::ServiceError,
                                    "The speech service's answer was refused (" + result.error + ")."};
        // Still an error, though its code is NoError: given nothing, the recognizer would read the
        // abandoned request's body as an answer. It raises no cancellation for this case.
        case Failure::Cancelled:
            return CloudSpeechError{CancellationErrorCode::NoError, "Cancelled."};
        case Failure::Other:
            return CloudSpeechError{CancellationErrorCode::RuntimeError,
                                    "The speech service request failed (" + result.error + ")."};
        // Goes on to the status; a new failure kind without a case would too, and pass as success
        // with a 200.
        case Failure::None:
            break;
    }
    const long status = result.status;
    if (status >= 200 && status < 300) return std::nullopt;
    const std::string code = "HTTP " + std::to_string(status);
    if (status == 401) {
        return CloudSpeechError{CancellationErrorCode::AuthenticationFailure,
                                code + ": the speech key or region is not valid."};
    }
    if (status == 403) {
        return CloudSpeechError{CancellationErrorCode::Forbidden,
                                code + ": the speech key has no access to this service."};
    }
    if (status == 429) {
        std::string details = code + ": too many requests to the speech service";
        // A retryAfter of "5" ends the details with "; retry after 5 s."; a missing or empty one
        // adds nothing.
        if (result.retryAfter && !result.retryAfter->empty()) details += "; retry after " + *result.retryAfter + " s";
        return CloudSpeechError{CancellationErrorCode::TooManyRequests, details + "."};
    }
    if (status == 400 || status == 415) {
        return CloudSpeechError{CancellationErrorCode::BadRequest, code + ": the speech service refused the request."};
    }
    if (status == 503) {
        return CloudSpeechError{CancellationErrorCode::ServiceUnavailable,
                                code + ": the speech service is unavailable."};
    }
    // Takes every status left over, so 302 and 404 become ServiceError just as 500 does.
    return CloudSpeechError{CancellationErrorCode::ServiceError, code + ": the speech service failed."};
}

}  // namespace companion
