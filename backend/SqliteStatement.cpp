/*
 * Wraps a prepared statement and its single executions. A Run binds values, steps through rows and
 * copies columns out, and its destructor makes the statement ready for the next Run. Only one Run
 * may use a statement at a time, because bindings and cursor belong to the statement itself.
 * SQLite failures while preparing, binding or stepping become SqliteError.
 */
#include "backend/SqliteStatement.h"

#include <limits>

#include "backend/SqliteError.h"

namespace companion {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    // SQLite takes the length as an int, so a longer text would be cut or turn negative in the
    // cast below.
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw SqliteError("statement text too long");
    }
    // The length is passed because a string_view need not end in a NUL. The persistent flag tells
    // SQLite that the statement will be kept and reused.
    const int code = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                        &statement_, nullptr);
    if (code != SQLITE_OK) {
        throw SqliteError(std::string("could not prepare a statement: ") + sqlite3_errmsg(db_));
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement::Run::Run(SqliteStatement& statement) : statement_(statement) {}

// Reset keeps the bindings, so they are cleared separately; otherwise a parameter left unbound in
// the next Run would reuse the old value. Reset's result repeats an error that Step has already
// thrown, so it is ignored.
SqliteStatement::Run::~Run() {
    sqlite3_reset(statement_.statement_);
    sqlite3_clear_bindings(statement_.statement_);
}

// The message is the connection's latest error, so this must run before another SQLite call on
// that connection.
void SqliteStatement::Run::Check(int code, const char* what) const {
    if (code != SQLITE_OK) {
        throw SqliteError(std::string(what) + ": " + sqlite3_errmsg(statement_.db_));
    }
}

SqliteStatement::Run& SqliteStatement::Run::BindText(int index, std::string_view text) {
    Check(sqlite3_bind_text64(statement_.statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
          "could not bind a text value");
    return *this;
}

SqliteStatement::Run& SqliteStatement::Run::BindBlob(int index, const void* data, std::size_t size) {
    // A zero-length blob must still be a blob, not NULL: SQLite treats a null pointer as NULL.
    static const char empty = 0;
    Check(sqlite3_bind_blob64(statement_.statement_, index, size == 0 ? &empty : data, size, SQLITE_TRANSIENT),
          "could not bind a blob value");
    return *this;
}

SqliteStatement::Run& SqliteStatement::Run::BindInt64(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(statement_.statement_, index, value), "could not bind an integer value");
    return *this;
}

bool SqliteStatement::Run::Step() {
    const int code = sqlite3_step(statement_.statement_);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    throw SqliteError(std::string("statement failed: ") + sqlite3_errmsg(statement_.db_));
}

// Steps until done, because a statement that yields rows has not finished at its first step; such
// rows are discarded.
void SqliteStatement::Run::Execute() {
    while (Step()) {}
}

std::string SqliteStatement::Run::ColumnText(int column) const {
    // The text is fetched before its size, since fetching may convert the value and change its
    // byte count. Copying by size keeps embedded NULs.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_.statement_, column));
    const int size = sqlite3_column_bytes(statement_.statement_, column);
    return text == nullptr ? std::string() : std::string(text, static_cast<std::size_t>(size));
}

// NULL and a zero-length blob both come back as an empty string; ColumnIsNull tells them apart.
std::string SqliteStatement::Run::ColumnBlob(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_.statement_, column));
    const int size = sqlite3_column_bytes(statement_.statement_, column);
    return data == nullptr ? std::string() : std::string(data, static_cast<std::size_t>(size));
}

std::int64_t SqliteStatement::Run::ColumnInt64(int column) const {
    return sqlite3_column_int64(statement_.statement_, column);
}

// Ask this before reading the column as another type, because SQLite leaves the type undefined
// after a conversion.
bool SqliteStatement::Run::ColumnIsNull(int column) const {
    return sqlite3_column_type(statement_.statement_, column) == SQLITE_NULL;
}

}  // namespace companion
