#include "backend/SqliteConnection.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include "backend/SqliteError.h"

namespace companion {

namespace {

// How long a connection waits for another process's lock before a statement fails. Our own
// writes are serialised by the store, so this only matters when two programs share one file.
constexpr int BusyTimeoutMilliseconds = 5000;

// The database holds the players' cloud items, so a new file is readable by its owner only. SQLite
// gives its WAL and shared-memory files the same permissions as the database.
void CreatePrivately(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

// SQLite's allocation statistics take one process-wide lock on every allocation, which every
// reader thread then queues on. Nothing here reads them. Only possible before SQLite is first
// used in the process; later it is refused and changes nothing.
void TurnOffMemoryStatistics() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& path, Access access) {
    TurnOffMemoryStatistics();
    if (access == Access::ReadWrite) CreatePrivately(path);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int code = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (code != SQLITE_OK) {
        std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError("could not open the database " + path.string() + ": " + message);
    }
    try {
        sqlite3_busy_timeout(db_, BusyTimeoutMilliseconds);
        sqlite3_extended_result_codes(db_, 1);
        ExecuteScript("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
        if (access == Access::ReadOnly) {
            ExecuteScript("PRAGMA query_only=ON;");
        }
    } catch (...) {
        statements_.clear();
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteConnection::~SqliteConnection() {
    statements_.clear();
    sqlite3_close(db_);
}

void SqliteConnection::EnableWal() {
    // WAL is a property of the file: setting it once on the writer holds for every connection.
    SqliteStatement pragma(db_, "PRAGMA journal_mode=WAL");
    SqliteStatement::Run run(pragma);
    const std::string mode = run.Step() ? run.ColumnText(0) : std::string();
    if (mode != "wal") {
        throw SqliteError("could not switch the database to WAL mode (got '" + mode + "')");
    }
    // After a checkpoint the log is cut back to this size rather than kept at its largest, so a
    // burst of writes does not hold disk space for good.
    ExecuteScript("PRAGMA journal_size_limit=16777216;");
    // Committed pages wait in the log until a checkpoint copies them into the database, and the log
    // can only be reused or cut once all of them are copied: a checkpoint needs free space for as
    // many pages as the log holds beyond the database. When the disk fills with a large backlog
    // (SQLite's default lets it reach 4 MiB), the space an operator frees is eaten by a checkpoint
    // that still cannot finish, and every write fails for good. A checkpoint every 256 pages
    // (1 MiB) keeps that backlog, and so the room a full disk needs to recover, small.
    ExecuteScript("PRAGMA wal_autocheckpoint=256;");
}

void SqliteConnection::CheckpointAndTruncate() {
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void SqliteConnection::ExecuteScript(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error != nullptr ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw SqliteError("database statement failed: " + message);
    }
}

SqliteStatement& SqliteConnection::Statement(std::string_view sql) {
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
        found = statements_.emplace(std::string(sql), std::make_unique<SqliteStatement>(db_, sql)).first;
    }
    return *found->second;
}

std::int64_t SqliteConnection::PragmaInteger(const char* name) {
    SqliteStatement pragma(db_, std::string("PRAGMA ") + name);
    SqliteStatement::Run run(pragma);
    return run.Step() ? run.ColumnInt64(0) : 0;
}

std::int64_t SqliteConnection::Changes() const { return sqlite3_changes64(db_); }

SqliteConnection::Transaction::Transaction(SqliteConnection& connection) : connection_(connection) {
    connection_.ExecuteScript("BEGIN IMMEDIATE");
}

SqliteConnection::Transaction::~Transaction() {
    if (!done_) {
        // A failed rollback leaves SQLite to roll back on its own at the next statement; there is
        // nothing better to do in a destructor.
        sqlite3_exec(connection_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void SqliteConnection::Transaction::Commit() {
    connection_.ExecuteScript("COMMIT");
    done_ = true;
}

}  // namespace companion
