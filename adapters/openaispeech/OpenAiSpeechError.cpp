/*
 * Turns the outcome of a transfer into a cancellation code and a readable message, or into nothing
 * when the server answered with success. Failures of the transfer itself are judged first, and the
 * HTTP status counts only when there was none.
 */
#include "adapters/openaispeech/OpenAiSpeechError.h"

namespace companion {

// The server argument is the name put into the messages, and limit serves only the text for an
// answer that was too large.
std::optional<OpenAiSpeechError> OpenAiSpeechError::Of(const OpenAiSpeechTransfer::Result& result,
                                                       std::string_view server, std::size_t limit) {
    using Failure = OpenAiSpeechTransfer::Failure;
    const std::string name(server);
    switch (result.failure) {
        case Failure::Timeout:
            return OpenAiSpeechError{CancellationErrorCode::ServiceTimeout,
                                     "The " + name + " did not answer in time (" + result.error + ")."};
        case Failure::Connection:
            return OpenAiSpeechError{CancellationErrorCode::ConnectionFailure,
                                     "The connection to the " + name + " failed (" + result.error + ")."};
        case Failure::Cancelled:
            // A cancelled transfer still yields an error object, with the code NoError, so a
            // caller must test whether the optional is filled, not the code.
            return OpenAiSpeechError{CancellationErrorCode::NoError, "Cancelled."};
        case Failure::TooLarge:
            return OpenAiSpeechError{
                CancellationErrorCode::ServiceError,
                "The " + name + "'s answer is larger than " + std::to_string(limit) + " bytes; it was refused."};
        case Failure::Other:
            return OpenAiSpeechError{CancellationErrorCode::RuntimeError,
                                     "The request to the " + name + " failed (" + result.error + ")."};
        case Failure::None:
            break;
    }
    const long status = result.status;
    // Any status from 200 to 299 is a success, 204 as well as 200.
    if (status >= 200 && status < 300) return std::nullopt;
    const std::string code = "HTTP " + std::to_string(status);
    if (status == 401) {
        return OpenAiSpeechError{CancellationErrorCode::AuthenticationFailure,
                                 code + ": the " + name + " refused the key."};
    }
    if (status == 403) {
        return OpenAiSpeechError{CancellationErrorCode::Forbidden,
                                 code + ": the key has no access to the " + name + "."};
    }
    if (status == 429) {
        std::string details = code + ": too many requests to the " + name;
        // The wait is named only if the server gave one: a value of "20" makes the message end in
        // "; retry after 20 s."
        if (result.retryAfter && !result.retryAfter->empty()) details += "; retry after " + *result.retryAfter + " s";
        return OpenAiSpeechError{CancellationErrorCode::TooManyRequests, details + "."};
    }
    if (status == 400 || status == 404 || status == 415 || status == 422) {
        return OpenAiSpeechError{
            CancellationErrorCode::BadRequest,
            code + ": the " + name + " cannot serve the request (is the address or the model right?)."};
    }
    if (status == 503) {
        return OpenAiSpeechError{CancellationErrorCode::ServiceUnavailable,
                                 code + ": the " + name + " is unavailable."};
    }
    // Takes whatever status is left, such as 500 or an unfollowed redirect like 302.
    return OpenAiSpeechError{CancellationErrorCode::ServiceError, code + ": the " + name + " failed."};
}

}  // namespace companion
