#pragma once
// The error of an HTTP exchange that did not produce an answer. Callers tell the kinds apart:
// a time-out, a cancellation through the caller's token, or any other network failure
// (no route, refused connection, TLS failure, malformed URL).

#include <stdexcept>
#include <string>

namespace companion {

enum class HttpErrorKind { Network, Timeout, Cancelled };

class HttpError : public std::runtime_error {
public:
    HttpError(HttpErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    HttpErrorKind Kind() const noexcept { return kind_; }

private:
    HttpErrorKind kind_;
};

}  // namespace companion
