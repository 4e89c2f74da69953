#pragma once
// The two kinds of failure the sign-in platform reports for a sign-in call: the platform refused the
// credentials, or the request to it failed. Any other exception from a sign-in call is a fault.

#include <stdexcept>
#include <string>

namespace companion {

class AuthenticationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RequestFailedException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace companion
