#pragma once
// The error the SQLite layer throws: a statement that could not be prepared or run, a database that
// could not be opened, or a schema this program does not know. The message names the operation
// and SQLite's own explanation; it never carries a bound value, so it is safe to log.
// Immutable once thrown; safe to copy and read from any thread.

#include <stdexcept>

namespace companion {

class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace companion
