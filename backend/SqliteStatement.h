#pragma once
// One prepared SQLite statement with values bound by position. Every value that comes from outside
// reaches SQL only through these binds, never through the statement text.
//
// A statement is reset when a Run ends, so a half-read query never keeps a read transaction (and
// with it an old snapshot that blocks checkpoints) open. Like its connection, a statement is used
// by one thread at a time.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace companion {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // One execution: bind, step, read columns; the statement is reset and its bindings cleared
    // when the Run goes out of scope.
    class Run {
    public:
        explicit Run(SqliteStatement& statement);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        // Parameters count from 1, as in SQLite. Text and blobs are copied by SQLite.
        Run& BindText(int index, std::string_view text);
        Run& BindBlob(int index, const void* data, std::size_t size);
        Run& BindInt64(int index, std::int64_t value);

        // Advances to the next row; false when the statement is done.
        bool Step();
        // Runs a statement that returns no rows.
        void Execute();

        std::string ColumnText(int column) const;
        std::string ColumnBlob(int column) const;
        std::int64_t ColumnInt64(int column) const;
        bool ColumnIsNull(int column) const;

    private:
        void Check(int code, const char* what) const;
        SqliteStatement& statement_;
    };

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace companion
