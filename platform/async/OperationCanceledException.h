#pragma once
// The error of work that stopped because its cancellation token was cancelled. Thread-neutral: a
// plain exception type.

#include <stdexcept>

namespace companion {

class OperationCanceledException : public std::runtime_error {
public:
    OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
};

}  // namespace companion
