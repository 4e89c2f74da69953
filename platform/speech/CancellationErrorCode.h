#pragma once
// The kind of error behind a cancellation with reason Error: the network, the credentials, the
// request itself, the service, or the client library at run time. A plain value.

#include <string_view>

namespace companion {

enum class CancellationErrorCode {
    NoError = 0,
    AuthenticationFailure = 1,
    BadRequest = 2,
    TooManyRequests = 3,
    Forbidden = 4,
    ConnectionFailure = 5,
    ServiceTimeout = 6,
    ServiceError = 7,
    ServiceUnavailable = 8,
    RuntimeError = 9,
};

// The code's name, as cancellation lines log it.
constexpr std::string_view CancellationErrorCodeName(CancellationErrorCode code) noexcept {
    switch (code) {
        case CancellationErrorCode::NoError:
            return "NoError";
        case CancellationErrorCode::AuthenticationFailure:
            return "AuthenticationFailure";
        case CancellationErrorCode::BadRequest:
            return "BadRequest";
        case CancellationErrorCode::TooManyRequests:
            return "TooManyRequests";
        case CancellationErrorCode::Forbidden:
            return "Forbidden";
        case CancellationErrorCode::ConnectionFailure:
            return "ConnectionFailure";
        case CancellationErrorCode::ServiceTimeout:
            return "ServiceTimeout";
        case CancellationErrorCode::ServiceError:
            return "ServiceError";
        case CancellationErrorCode::ServiceUnavailable:
            return "ServiceUnavailable";
        case CancellationErrorCode::RuntimeError:
            return "RuntimeError";
    }
    return "Unknown";
}

}  // namespace companion
