#pragma once
// The error the PostgreSQL store throws: a database that cannot be reached or is not ours, or a
// statement that failed. The message names the operation and the server's explanation; it never
// carries a bound value or the connection URL (which may hold a password), so it is safe to log.
// Immutable once thrown; safe to copy and read from any thread.

#include <stdexcept>

namespace companion {

class PostgresError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace companion
