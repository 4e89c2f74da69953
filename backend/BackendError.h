#pragma once
// The error BackendServer::Start and the command line throw for a configuration that cannot run:
// an address that cannot be bound, a database that cannot be opened, a bad flag value. The message
// is meant for the operator and never holds a secret. Safe to copy and read from any thread.

#include <stdexcept>

namespace companion {

class BackendError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace companion
