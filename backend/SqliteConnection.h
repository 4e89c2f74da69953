#pragma once
// One connection to the backend's SQLite database, with its prepared statements cached by text so
// each statement is compiled once per connection.
//
// The database runs in WAL mode (the owner switches it on with EnableWal once it has checked the
// file is its own) with synchronous=FULL: a committed transaction is in the log on
// disk before the commit returns, so whatever the server acknowledged survives a killed process
// or a power cut. Readers see the last commit without waiting for a writer.
//
// A connection is used by one thread at a time (the owner hands it out under its own lock); it
// is opened without SQLite's own mutex for that reason.

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backend/SqliteStatement.h"

namespace companion {

class SqliteConnection {
public:
    enum class Access { ReadWrite, ReadOnly };

    // Throws SqliteError when the file cannot be opened or set up.
    SqliteConnection(const std::filesystem::path& path, Access access);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Switches the file to WAL mode (a lasting property of the file, so it is done only once the
    // file is known to be ours). Outside a transaction.
    void EnableWal();
    // Copies the write-ahead log into the database and truncates it; failures are ignored (the
    // caller's retry reports the state that matters).
    void CheckpointAndTruncate();
    // Runs fixed statement text (schema, pragmas). Never pass text built from outside input.
    void ExecuteScript(const char* sql);
    // A prepared statement, compiled on first use.
    SqliteStatement& Statement(std::string_view sql);
    std::int64_t PragmaInteger(const char* name);
    // Rows changed by the last finished INSERT, UPDATE or DELETE of this connection.
    std::int64_t Changes() const;

    // A write transaction, taken at once (BEGIN IMMEDIATE) so two writers never deadlock on an
    // upgrade. Rolled back unless Commit was called.
    class Transaction {
    public:
        explicit Transaction(SqliteConnection& connection);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void Commit();

    private:
        SqliteConnection& connection_;
        bool done_ = false;
    };

private:
    sqlite3* db_ = nullptr;
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // Looked up by the statement text without copying it.
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>, TextHash, std::equal_to<>> statements_;
};

}  // namespace companion
