/*
 * Keeps players, their tokens and their cloud items in one SQLite file. Once the schema is in
 * place, changes go through Write, which runs them one at a time on a single writer connection,
 * while database reads lease one of several read-only connections. Cloud items are also held in a
 * memory cache that LoadItem consults first and that saves and deletes update while still holding
 * the writer lock. Construction has a fixed order: writer, file lock, schema, then readers.
 */
#include "backend/SqliteBackendStore.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>

#include "backend/SqliteError.h"

namespace companion {

namespace {

// Marks the file as ours ("Cmpn"), so a database of another program is never migrated by mistake.
constexpr std::int64_t ApplicationId = 0x436d706e;

// Migrations in order: entry i takes the schema from version i to i + 1. Only ever append.
constexpr std::array<const char*, BackendStore::SchemaVersion> Migrations{
    R"sql(
        CREATE TABLE players (
            id         TEXT PRIMARY KEY,
            created_at INTEGER NOT NULL
        ) WITHOUT ROWID;
        CREATE TABLE sessions (
            token_hash BLOB PRIMARY KEY,
            player_id  TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
            expires_at INTEGER NOT NULL
        ) WITHOUT ROWID;
        CREATE INDEX sessions_by_expiry ON sessions(expires_at);
        CREATE TABLE access_tokens (
            token_hash BLOB PRIMARY KEY,
            player_id  TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
            expires_at INTEGER NOT NULL
        ) WITHOUT ROWID;
        CREATE INDEX access_tokens_by_expiry ON access_tokens(expires_at);
        CREATE TABLE cloud_items (
            player_id  TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
            item_key   BLOB NOT NULL,
            value      TEXT NOT NULL,
            updated_at INTEGER NOT NULL,
            PRIMARY KEY (player_id, item_key)
        ) WITHOUT ROWID;
    )sql",
};

void BindHash(SqliteStatement::Run& run, int index, const TokenHash& hash) {
    run.BindBlob(index, hash.data(), hash.size());
}

}  // namespace

// Holds one reader connection for the lease's lifetime.
class SqliteBackendStore::ReaderLease {
public:
    // Tries each reader once without waiting, starting at the thread's home: with 4 readers, slot
    // 6 has home 2 and tries 2, 3, 0, 1. Only when all are taken does it block, and then on its
    // home reader, even if another comes free sooner.
    explicit ReaderLease(SqliteBackendStore& store) {
        auto& readers = store.readers_;
        const std::size_t home = ThreadSlot() % readers.size();
        for (std::size_t i = 0; i < readers.size(); ++i) {
            Reader& reader = *readers[(home + i) % readers.size()];
            if (reader.mutex.try_lock()) {
                // try_lock has already taken the mutex, so the lock object only adopts it; locking
                // again here would be undefined behaviour.
                lock_ = std::unique_lock(reader.mutex, std::adopt_lock);
                connection_ = reader.connection.get();
                return;
            }
        }
        Reader& reader = *readers[home];
        lock_ = std::unique_lock(reader.mutex);
        connection_ = reader.connection.get();
    }
    ReaderLease(const ReaderLease&) = delete;
    ReaderLease& operator=(const ReaderLease&) = delete;

    SqliteConnection& operator*() { return *connection_; }
    SqliteConnection* operator->() { return connection_; }

private:
    // Threads are numbered in the order they first read, so that with as many readers as threads
    // each has a reader of its own. (Hashed thread ids collide: fifteen event threads over sixteen
    // readers left some readers with three threads, and those threads waited on each other.)
    static std::size_t ThreadSlot() {
        static std::atomic<std::size_t> next{0};
        // Relaxed order is enough, since the number only has to be unique and publishes no other
        // data. The counter is shared by all stores in the process, and a finished thread's number
        // is not handed out again.
        thread_local const std::size_t slot = next.fetch_add(1, std::memory_order_relaxed);
        return slot;
    }

    // Held until the lease is destroyed; the connection below belongs to the Reader and may be
    // used only during that time.
    std::unique_lock<std::mutex> lock_;
    SqliteConnection* connection_ = nullptr;
};

SqliteBackendStore::SqliteBackendStore(const std::filesystem::path& path, std::size_t readerCount) {
    writer_ = std::make_unique<SqliteConnection>(path, SqliteConnection::Access::ReadWrite);
    // Taken before anything could be written: the item cache is only right while no other process
    // writes the file.
    try {
        owner_ = ExclusiveFileLock(path);
    } catch (const std::system_error& error) {
        // This code means that the lock is held elsewhere, which deserves its own explanation;
        // other failures are reported with the system's text.
        if (error.code() == std::errc::resource_unavailable_try_again) {
            throw SqliteError("the database " + path.string() +
                              " is in use by another process: one companion-backend at a time serves a SQLite "
                              "database (instances that share players share a PostgreSQL database)");
        }
        throw SqliteError(std::string("could not lock the database: ") + error.what());
    }
    Migrate();
    // At least one reader is opened even when zero is asked for, because ReaderLease takes a
    // remainder by the number of readers. They are opened after Migrate, so each finds the
    // finished schema.
    for (std::size_t i = 0; i < std::max<std::size_t>(readerCount, 1); ++i) {
        auto reader = std::make_unique<Reader>();
        reader->connection = std::make_unique<SqliteConnection>(path, SqliteConnection::Access::ReadOnly);
        readers_.push_back(std::move(reader));
    }
}

SqliteBackendStore::~SqliteBackendStore() = default;

// Accepts a file that is new and empty, or one carrying our application id with a schema no newer
// than this program's, and brings it up to SchemaVersion. Anything else throws before the first
// write.
void SqliteBackendStore::Migrate() {
    std::lock_guard lock(writerMutex_);
    // Checked before anything is written: a file that is not ours, or newer, is left byte for byte.
    const std::int64_t applicationId = writer_->PragmaInteger("application_id");
    const std::int64_t version = writer_->PragmaInteger("user_version");
    // SQLite reports application id 0 for a file that never had one set, so 0 alone does not
    // decide; the next two checks tell an empty file from a foreign one.
    if (applicationId != 0 && applicationId != ApplicationId) {
        throw SqliteError("the database file belongs to another program (application id " +
                          std::to_string(applicationId) + ")");
    }
    if (applicationId == 0 && version != 0) {
        throw SqliteError("the database file was not written by companion-backend (schema version " +
                          std::to_string(version) + " without our application id)");
    }
    if (applicationId == 0 && version == 0 && HoldsTables()) {
        throw SqliteError(
            "the database file was not written by companion-backend (it holds tables but not our "
            "application id)");
    }
    if (version > SchemaVersion) {
        throw SqliteError("the database schema version " + std::to_string(version) + " is newer than this program's (" +
                          std::to_string(SchemaVersion) + ")");
    }
    // This comes after the checks because switching the journal mode writes to the file, and
    // before the transaction because SQLite cannot switch to WAL inside one.
    writer_->EnableWal();
    SqliteConnection::Transaction transaction(*writer_);
    // Another process may have migrated the file meanwhile.
    const std::int64_t current = writer_->PragmaInteger("user_version");
    // Nothing has been written in this transaction yet, so leaving without a commit loses nothing.
    if (current == SchemaVersion) {
        return;
    }
    // The stored version is also the index of the first migration still to run: a new file has
    // version 0 and starts at entry 0.
    for (std::int64_t step = current; step < SchemaVersion; ++step) {
        writer_->ExecuteScript(Migrations[static_cast<std::size_t>(step)]);
    }
    // Pragmas take no bound parameters; both values are our own constants.
    writer_->ExecuteScript(("PRAGMA application_id=" + std::to_string(ApplicationId) + ";" +
                            "PRAGMA user_version=" + std::to_string(SchemaVersion) + ";")
                               .c_str());
    // The tables and both header values become visible together. If a step fails earlier, the file
    // keeps its old version and the next start repeats the migration from there.
    transaction.Commit();
}

// Runs work under the writer lock, which stays held through the retry. Because work may run twice,
// it must open its own transaction or be a single statement, and must not change outside state
// before its SQL has succeeded. A SqliteError of any cause leads to the second attempt, so a
// duplicate key simply fails again and that error reaches the caller.
template <typename Work>
auto SqliteBackendStore::Write(Work work) -> decltype(work()) {
    std::lock_guard lock(writerMutex_);
    try {
        return work();
    } catch (const SqliteError&) {
        // A write that failed (a full disk, above all) was rolled back. A log that cannot grow
        // may only need a checkpoint that nothing else would start while every write fails:
        // copy the log into the database and truncate it, which gives its space back, then try
        // once more. When the disk is still full this fails too and the error stands.
        writer_->CheckpointAndTruncate();
        return work();
    }
}

// Counts every schema object, so a lone view or index also marks the file as in use. Migrate calls
// it with the writer lock held.
bool SqliteBackendStore::HoldsTables() {
    SqliteStatement::Run run(writer_->Statement("SELECT count(*) FROM sqlite_master"));
    return run.Step() && run.ColumnInt64(0) > 0;
}

std::int64_t SqliteBackendStore::StoredSchemaVersion() {
    ReaderLease reader(*this);
    return reader->PragmaInteger("user_version");
}

// Runs inside the caller's transaction. The bound is the exact opposite of the lookups'
// "expires_at > now": a token expiring at 100 is found at 99, and at 100 it is both invisible and
// removable.
void SqliteBackendStore::PurgeExpired(std::int64_t now) {
    SqliteStatement::Run(writer_->Statement("DELETE FROM access_tokens WHERE expires_at <= ?1"))
        .BindInt64(1, now)
        .Execute();
    SqliteStatement::Run(writer_->Statement("DELETE FROM sessions WHERE expires_at <= ?1")).BindInt64(1, now).Execute();
}

// The player and both tokens are stored in one transaction, so a player never exists without a way
// to sign in. The player row goes first because the token rows reference it. An id already present
// breaks the primary key and the call throws.
void SqliteBackendStore::CreatePlayer(const std::string& playerId, std::int64_t now, const TokenHash& session,
                                      std::int64_t sessionExpiry, const TokenHash& access, std::int64_t accessExpiry) {
    return Write([&] {
        SqliteConnection::Transaction transaction(*writer_);
        PurgeExpired(now);
        SqliteStatement::Run(writer_->Statement("INSERT INTO players (id, created_at) VALUES (?1, ?2)"))
            .BindText(1, playerId)
            .BindInt64(2, now)
            .Execute();
        {
            SqliteStatement::Run run(
                writer_->Statement("INSERT INTO sessions (token_hash, player_id, expires_at) VALUES (?1, ?2, ?3)"));
            BindHash(run, 1, session);
            run.BindText(2, playerId).BindInt64(3, sessionExpiry).Execute();
        }
        {
            SqliteStatement::Run run(writer_->Statement(
                "INSERT INTO access_tokens (token_hash, player_id, expires_at) VALUES (?1, ?2, ?3)"));
            BindHash(run, 1, access);
            run.BindText(2, playerId).BindInt64(3, accessExpiry).Execute();
        }
        transaction.Commit();
    });
}

// Moves the session's expiry and adds a new access token, returning the player. The session token
// itself stays the same, and earlier access tokens remain valid until they expire. An unknown or
// expired session gives nullopt.
std::optional<std::string> SqliteBackendStore::RenewSession(const TokenHash& session, std::int64_t now,
                                                            std::int64_t sessionExpiry, const TokenHash& access,
                                                            std::int64_t accessExpiry) {
    return Write([&]() -> std::optional<std::string> {
        SqliteConnection::Transaction transaction(*writer_);
        std::optional<std::string> player;
        {
            SqliteStatement::Run run(
                writer_->Statement("SELECT player_id FROM sessions WHERE token_hash = ?1 AND expires_at > ?2"));
            BindHash(run, 1, session);
            run.BindInt64(2, now);
            if (run.Step()) {
                // The id is copied out here because the statement's run ends with this block,
                // while the id is needed for the insert and the result.
                player = run.ColumnText(0);
            }
        }
        if (!player) {
            return std::nullopt;
        }
        // This cannot remove the session being renewed: the SELECT in the same transaction has
        // just shown that it expires after now.
        PurgeExpired(now);
        {
            // The numbered parameters are bound by number, not by position in the text: 1 is the
            // hash although ?2 appears first.
            SqliteStatement::Run run(writer_->Statement("UPDATE sessions SET expires_at = ?2 WHERE token_hash = ?1"));
            BindHash(run, 1, session);
            run.BindInt64(2, sessionExpiry).Execute();
        }
        {
            SqliteStatement::Run run(writer_->Statement(
                "INSERT INTO access_tokens (token_hash, player_id, expires_at) VALUES (?1, ?2, ?3)"));
            BindHash(run, 1, access);
            run.BindText(2, *player).BindInt64(3, accessExpiry).Execute();
        }
        transaction.Commit();
        return player;
    });
}

std::optional<BackendStore::AccessGrant> SqliteBackendStore::FindAccessToken(const TokenHash& access,
                                                                             std::int64_t now) {
    // Declared before the statement's run, so it is destroyed after it and the connection stays
    // leased while the run is in use.
    ReaderLease reader(*this);
    SqliteStatement::Run run(
        reader->Statement("SELECT player_id, expires_at FROM access_tokens WHERE token_hash = ?1 AND expires_at > ?2"));
    BindHash(run, 1, access);
    run.BindInt64(2, now);
    if (run.Step()) {
        return AccessGrant{run.ColumnText(0), run.ColumnInt64(1)};
    }
    return std::nullopt;
}

std::optional<std::string> SqliteBackendStore::LoadItem(const std::string& playerId, std::string_view key) {
    // A hit returns without taking a connection at all.
    if (auto remembered = items_.Find(playerId, key)) {
        return remembered;
    }
    // Read before the SELECT and handed to Offer, so that a save landing in between can be
    // noticed. Taken after the SELECT, it could pair the old value with the generation of the
    // newer write and leave a stale value in the cache.
    const std::uint64_t generation = items_.Generation(playerId, key);
    ReaderLease reader(*this);
    SqliteStatement::Run run(reader->Statement("SELECT value FROM cloud_items WHERE player_id = ?1 AND item_key = ?2"));
    run.BindText(1, playerId).BindBlob(2, key.data(), key.size());
    // Only a row that was found is offered to the cache; a missing item leaves it untouched.
    if (run.Step()) {
        std::string value = run.ColumnText(0);
        items_.Offer(playerId, key, value, generation);
        return value;
    }
    return std::nullopt;
}

// Inserts the item or, if the player already has that key, replaces its value and time in the same
// statement, so there is no gap between looking and writing.
void SqliteBackendStore::SaveItem(const std::string& playerId, std::string_view key, std::string_view value,
                                  std::int64_t now) {
    try {
        Write([&] {
            SqliteStatement::Run(
                writer_->Statement(
                    "INSERT INTO cloud_items (player_id, item_key, value, updated_at) VALUES (?1, ?2, ?3, ?4) "
                    "ON CONFLICT (player_id, item_key) DO UPDATE SET value = excluded.value, "
                    "updated_at = excluded.updated_at"))
                .BindText(1, playerId)
                .BindBlob(2, key.data(), key.size())
                .BindText(3, value)
                .BindInt64(4, now)
                .Execute();
            // Committed (the statement is its own transaction); still under the writer lock.
            items_.Written(playerId, key, value);
        });
    } catch (...) {
        // After a failure the cached entry may not match the database, for instance when the
        // statement committed but updating the cache threw. Dropping it sends the next load to the
        // database.
        items_.Forget(playerId, key);
        throw;
    }
}

// Returns whether a row was removed; deleting an absent item is not an error and gives false.
bool SqliteBackendStore::DeleteItem(const std::string& playerId, std::string_view key) {
    try {
        return Write([&] {
            SqliteStatement::Run(writer_->Statement("DELETE FROM cloud_items WHERE player_id = ?1 AND item_key = ?2"))
                .BindText(1, playerId)
                .BindBlob(2, key.data(), key.size())
                .Execute();
            // Done under the writer lock, so the cache sees changes to a key in the order in which
            // they were committed.
            items_.Written(playerId, key, std::nullopt);
            // The count belongs to the connection's latest change, so it must be read before the
            // lock is released and another write replaces it. The primary key limits it to 0 or 1.
            return writer_->Changes() > 0;
        });
    } catch (...) {
        items_.Forget(playerId, key);
        throw;
    }
}

}  // namespace companion
