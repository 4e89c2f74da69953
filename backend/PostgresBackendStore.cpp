/*
 * Keeps players, sessions, access tokens and cloud items in PostgreSQL over a fixed set of
 * connections. The constructor brings the schema up to date on the first connection and then
 * prepares the named statements on each one. After that a public call takes a Lease, which locks
 * one connection and reopens it if it is known to be broken, and runs prepared statements through
 * it. Sign-ins wrap their writes in a transaction and purge expired rows after the commit.
 * Failures surface as PostgresError.
 */
#include "backend/PostgresBackendStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <tuple>

#include "backend/PostgresError.h"

namespace companion {

namespace {

// Serialises setting up an empty database across instances; an arbitrary constant of ours ("Cmpn").
constexpr std::int64_t MigrationLock = 0x436d706e;

// Migrations in order: entry i takes the schema from version i to i + 1. Only ever append.
constexpr std::array<const char*, BackendStore::SchemaVersion> Migrations{
    R"sql(
        CREATE TABLE players (
            id         TEXT PRIMARY KEY,
            created_at BIGINT NOT NULL
        );
        CREATE TABLE sessions (
            token_hash BYTEA PRIMARY KEY,
            player_id  TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
            expires_at BIGINT NOT NULL
        );
        CREATE INDEX sessions_by_expiry ON sessions(expires_at);
        CREATE TABLE access_tokens (
            token_hash BYTEA PRIMARY KEY,
            player_id  TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
            expires_at BIGINT NOT NULL
        );
        CREATE INDEX access_tokens_by_expiry ON access_tokens(expires_at);
        CREATE TABLE cloud_items (
            player_id  TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
            item_key   BYTEA NOT NULL,
            value      BYTEA NOT NULL,
            updated_at BIGINT NOT NULL,
            PRIMARY KEY (player_id, item_key)
        );
    )sql",
};

// The name doubles as the key for Run and as the label in error messages.
struct StatementText {
    const char* name;
    const char* sql;
};

// Prepared on every connection. Parameters are typed by the columns they meet.
constexpr std::array<StatementText, 11> Statements{{
    {"insert_player", "INSERT INTO players (id, created_at) VALUES ($1, $2)"},
    {"insert_session", "INSERT INTO sessions (token_hash, player_id, expires_at) VALUES ($1, $2, $3)"},
    {"insert_access", "INSERT INTO access_tokens (token_hash, player_id, expires_at) VALUES ($1, $2, $3)"},
    {"lock_session", "SELECT player_id FROM sessions WHERE token_hash = $1 AND expires_at > $2 FOR UPDATE"},
    {"extend_session", "UPDATE sessions SET expires_at = $2 WHERE token_hash = $1"},
    {"player_for_access",
     "SELECT player_id, expires_at::text FROM access_tokens WHERE token_hash = $1 AND expires_at > $2"},
    {"load_item", "SELECT value FROM cloud_items WHERE player_id = $1 AND item_key = $2"},
    {"save_item",
     "INSERT INTO cloud_items (player_id, item_key, value, updated_at) VALUES ($1, $2, $3, $4) "
     "ON CONFLICT (player_id, item_key) DO UPDATE SET value = excluded.value, "
     "updated_at = excluded.updated_at"},
    {"delete_item", "DELETE FROM cloud_items WHERE player_id = $1 AND item_key = $2"},
    // Rows another instance is purging at the same moment are skipped, so purges never wait on
    // each other or deadlock.
    {"purge_access",
     "DELETE FROM access_tokens WHERE token_hash IN (SELECT token_hash FROM access_tokens "
     "WHERE expires_at <= $1 FOR UPDATE SKIP LOCKED)"},
    {"purge_sessions",
     "DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM sessions "
     "WHERE expires_at <= $1 FOR UPDATE SKIP LOCKED)"},
}};

// One bound value: text for names and numbers, binary for digests, keys and values.
struct Param {
    // Owns the bytes. Run points libpq straight into this string, so a Param must stay where it is
    // until the call returns.
    std::string storage;
    const char* data = nullptr;
    int length = 0;
    // libpq's format code: 0 for text, 1 for binary.
    int format = 0;
};

// Sent in text format, where libpq reads up to the terminating zero and ignores the length.
Param Text(std::string_view text) {
    Param param;
    param.storage = std::string(text);
    return param;
}

// Numbers travel as decimal digits, and the server converts them to the column's type.
Param Int(std::int64_t value) { return Text(std::to_string(value)); }

// Binary format carries an explicit length, so zero bytes inside keys, values and digests survive.
Param Bytes(const void* data, std::size_t size) {
    Param param;
    param.storage.assign(static_cast<const char*>(data), size);
    param.format = 1;
    return param;
}

Param Bytes(std::string_view bytes) { return Bytes(bytes.data(), bytes.size()); }

Param Hash(const TokenHash& hash) { return Bytes(hash.data(), hash.size()); }

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

}  // namespace

// Owns one libpq connection and turns its error codes into exceptions. It has no lock of its own;
// the Slot around it provides that.
class PostgresBackendStore::Connection {
public:
    explicit Connection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
        if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
            // Copied before PQfinish, which frees the connection together with its error text.
            // PQconnectdb returns null only when memory runs out.
            const std::string message = conn_ != nullptr ? PQerrorMessage(conn_) : "out of memory";
            // A constructor that throws gets no destructor call, so the handle is released by
            // hand.
            PQfinish(conn_);
            conn_ = nullptr;
            throw PostgresError("could not connect to the PostgreSQL database: " + Trim(message));
        }
    }
    ~Connection() { PQfinish(conn_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Needs the tables to exist, since the server analyses each statement as it is prepared. With
    // no types passed, it infers them from the columns.
    void Prepare() {
        for (const auto& statement : Statements) {
            Check(Result(PQprepare(conn_, statement.name, statement.sql, 0, nullptr)), statement.name);
        }
        prepared_ = true;
    }

    // A connection the server dropped (restart, fail-over) is opened again before it is used.
    void Revive() {
        // PQstatus reports what libpq last learned, without asking the server. A break met by a
        // statement is therefore repaired at the next lease.
        if (PQstatus(conn_) == CONNECTION_OK) {
            return;
        }
        PQreset(conn_);
        if (PQstatus(conn_) != CONNECTION_OK) {
            throw PostgresError("the PostgreSQL database cannot be reached: " + Trim(PQerrorMessage(conn_)));
        }
        // Prepared statements belong to the server session and are gone after a reset. A
        // connection that never had them, as during migration, does not get them here.
        if (prepared_) {
            Prepare();
        }
    }

    // Fixed statement text only (schema, transaction control); never text built from input.
    Result Execute(const char* sql) { return Check(Result(PQexec(conn_, sql)), "statement"); }

    // Binds the parameters in order as $1, $2 and so on. The arrays hold at most 8, and the
    // longest statement here uses 4.
    Result Run(const char* name, std::initializer_list<Param> params) {
        std::array<const char*, 8> values{};
        std::array<int, 8> lengths{};
        std::array<int, 8> formats{};
        std::size_t count = 0;
        // By reference on purpose: a copy would die at the end of each pass and leave the pointers
        // below dangling.
        for (const Param& param : params) {
            // Not null even for an empty string, so an empty value is stored as empty and not as
            // SQL NULL.
            values[count] = param.storage.data();
            lengths[count] = static_cast<int>(param.storage.size());
            formats[count] = param.format;
            ++count;
        }
        // Results in binary: text columns arrive as their bytes, bytea columns without escaping.
        return Check(Result(PQexecPrepared(conn_, name, static_cast<int>(count), values.data(), lengths.data(),
                                           formats.data(), 1)),
                     name);
    }

private:
    // libpq ends its messages with a newline, which would otherwise land in the exception text.
    static std::string Trim(std::string message) {
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
            message.pop_back();
        }
        return message;
    }

    // Takes ownership, so a failed result is freed while the exception leaves. A SELECT without
    // rows still passes as PGRES_TUPLES_OK.
    Result Check(Result result, const char* what) {
        // PQresultStatus reports a null result as a fatal error, so that case reaches the throw
        // too, where the text comes from the connection instead.
        const auto status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw PostgresError(std::string("database statement ") + what + " failed: " +
                                Trim(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn_)));
        }
        return result;
    }

    PGconn* conn_ = nullptr;
    bool prepared_ = false;
};

namespace {

// First column of the first row. No row gives nothing, while a row with an empty value gives an
// empty string; callers rely on the difference.
std::optional<std::string> FirstValue(const PGresult* result) {
    if (PQntuples(result) == 0) {
        return std::nullopt;
    }
    // Built with the length because binary values may contain zero bytes.
    return std::string(PQgetvalue(result, 0, 0), static_cast<std::size_t>(PQgetlength(result, 0, 0)));
}

}  // namespace

// One connection and the lock of whoever uses it.
class PostgresBackendStore::Slot {
public:
    explicit Slot(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

    std::mutex mutex;
    Connection& connection() { return *connection_; }  // only while mutex is held

private:
    std::unique_ptr<Connection> connection_;
};

// Holds a connection for one call: the calling thread's own when free, else any free one, else
// its own once it is given back.
class PostgresBackendStore::Lease {
public:
    // A thread must not take a second Lease while it holds one: it could end up waiting for its
    // own lock. Helpers such as PurgeExpired are handed the connection instead.
    explicit Lease(PostgresBackendStore& store) {
        const std::size_t count = store.slots_.size();
        const std::size_t own = store.SlotOfThisThread();
        for (std::size_t i = 0; i < count && slot_ == nullptr; ++i) {
            // Starts at the thread's own slot and wraps round: with 4 slots and own slot 2 the
            // order is 2, 3, 0, 1.
            Slot& slot = *store.slots_[(own + i) % count];
            if (slot.mutex.try_lock()) {
                slot_ = &slot;
            }
        }
        if (slot_ == nullptr) {
            slot_ = store.slots_[own].get();
            slot_->mutex.lock();
        }
        // Adopts the mutex locked above without locking it again.
        lock_ = std::unique_lock(slot_->mutex, std::adopt_lock);
        // After lock_ has taken over, so that the slot is unlocked again if Revive throws.
        slot_->connection().Revive();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    Connection& operator*() { return slot_->connection(); }
    Connection* operator->() { return &slot_->connection(); }

private:
    Slot* slot_ = nullptr;
    std::unique_lock<std::mutex> lock_;
};

// Throws if one of the connections cannot be opened, so a constructed store has its full set.
PostgresBackendStore::PostgresBackendStore(const std::string& url, std::size_t connectionCount) : url_(url) {
    auto first = std::make_unique<Connection>(url_);
    // Before Prepare, which needs the tables, and before the other connections, which then find
    // the schema ready.
    Migrate(*first);
    first->Prepare();
    // Slots live behind pointers because a mutex cannot be moved when the vector grows.
    slots_.push_back(std::make_unique<Slot>(std::move(first)));
    // The first connection already counts: 3 opens two more, while 0 and 1 open none.
    for (std::size_t i = 1; i < std::max<std::size_t>(connectionCount, 1); ++i) {
        auto connection = std::make_unique<Connection>(url_);
        connection->Prepare();
        slots_.push_back(std::make_unique<Slot>(std::move(connection)));
    }
}

std::size_t PostgresBackendStore::SlotOfThisThread() {
    // Only a hint of which slot this thread keeps to; one left by another store since gone (at the
    // same address) still names a valid slot, just perhaps not one handed out in turn.
    thread_local struct {
        const PostgresBackendStore* store = nullptr;
        std::size_t slot = 0;
    } hint;
    // A thread draws a number on its first call, and again after it has used another store in
    // between.
    if (hint.store != this) {
        hint.store = this;
        // Relaxed order is enough, as only the number itself has to be distinct and no other data
        // hangs on it.
        hint.slot = nextSlot_.fetch_add(1, std::memory_order_relaxed);
    }
    // Reduced on each use, so whatever the hint holds is in range: with 3 slots the numbers 0, 1,
    // 2, 3 give 0, 1, 2, 0.
    return hint.slot % slots_.size();
}

// Defined here because destroying the slots needs the complete Slot and Connection types.
PostgresBackendStore::~PostgresBackendStore() = default;

// Leaves the schema at SchemaVersion or throws. The state is checked once without a lock, for the
// usual start with nothing to do, and again under the lock before anything is written.
void PostgresBackendStore::Migrate(Connection& connection) {
    // Read first, writing nothing, so a database that is not ours is left exactly as it was.
    const auto inspect = [&] {
        const Result marker = connection.Execute(
            "SELECT to_regclass('companion_backend_schema') IS NOT NULL, "
            "(SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema())");
        // Execute returns results in text format, where a true boolean reads "t".
        const bool ours = std::string(PQgetvalue(marker.get(), 0, 0)) == "t";
        const long tables = std::strtol(PQgetvalue(marker.get(), 0, 1), nullptr, 10);
        std::int64_t version = 0;
        if (ours) {
            const Result row = connection.Execute("SELECT max(version) FROM companion_backend_schema");
            version = std::strtoll(PQgetvalue(row.get(), 0, 0), nullptr, 10);
        }
        return std::tuple{ours, tables, version};
    };
    const auto refuseForeignOrNewer = [](bool ours, long tables, std::int64_t version) {
        // An empty database passes with no marker and 0 tables. Once the marker table exists, the
        // table count no longer matters.
        if (!ours && tables > 0) {
            throw PostgresError("the PostgreSQL database was not set up by companion-backend (it holds " +
                                std::to_string(tables) + " other tables); give the backend a database of its own");
        }
        if (version > SchemaVersion) {
            throw PostgresError("the database schema version " + std::to_string(version) +
                                " is newer than this program's (" + std::to_string(SchemaVersion) + ")");
        }
    };
    auto [ours, tables, version] = inspect();
    refuseForeignOrNewer(ours, tables, version);
    if (ours && version == SchemaVersion) {
        return;
    }
    // PostgreSQL runs CREATE TABLE and the like inside transactions, so a step that fails leaves
    // none of the earlier ones behind.
    connection.Execute("BEGIN");
    try {
        // Held until the transaction ends, so both COMMIT and ROLLBACK release it and no unlock is
        // needed.
        connection.Execute(("SELECT pg_advisory_xact_lock(" + std::to_string(MigrationLock) + ")").c_str());
        // Another instance may have set the database up while this one waited for the lock.
        std::tie(ours, tables, version) = inspect();
        refuseForeignOrNewer(ours, tables, version);
        // The marker starts at 0, matching the version inspect reports when there is no marker, so
        // the loop then begins with entry 0.
        if (!ours) {
            connection.Execute("CREATE TABLE companion_backend_schema (version INTEGER NOT NULL)");
            connection.Execute("INSERT INTO companion_backend_schema (version) VALUES (0)");
        }
        // Runs nothing when another instance has already reached SchemaVersion.
        for (std::int64_t step = version; step < SchemaVersion; ++step) {
            connection.Execute(Migrations[static_cast<std::size_t>(step)]);
        }
        // Our own constant; no outside value reaches this text.
        connection.Execute(("UPDATE companion_backend_schema SET version = " + std::to_string(SchemaVersion)).c_str());
        connection.Execute("COMMIT");
    } catch (...) {
        // A failing ROLLBACK is swallowed so that the rethrow below passes on the original error.
        try {
            connection.Execute("ROLLBACK");
        } catch (...) {}
        throw;
    }
}

// Goes through Execute, not Run, so the number arrives as decimal text that strtoll can read.
std::int64_t PostgresBackendStore::StoredSchemaVersion() {
    Lease lease(*this);
    const Result row = lease->Execute("SELECT max(version) FROM companion_backend_schema");
    return std::strtoll(PQgetvalue(row.get(), 0, 0), nullptr, 10);
}

// The exact counterpart of the lookups, which need expires_at > now: a row expiring at 100 is
// refused at 100 and may be deleted at 100.
void PostgresBackendStore::PurgeExpired(Connection& connection, std::int64_t now) {
    connection.Run("purge_access", {Int(now)});
    connection.Run("purge_sessions", {Int(now)});
}

namespace {

// BEGIN now, ROLLBACK unless Commit was called.
template <typename C>
class Scope {
public:
    // If BEGIN throws, the destructor does not run and no ROLLBACK is sent.
    explicit Scope(C& connection) : connection_(connection) { connection_.Execute("BEGIN"); }
    // Must not throw, as it may run while another exception is on its way out.
    ~Scope() {
        if (!done_) {
            try {
                connection_.Execute("ROLLBACK");
            } catch (...) {
                // A broken connection rolls back on the server; the next lease resets it.
            }
        }
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    void Commit() {
        connection_.Execute("COMMIT");
        // Set only after COMMIT has succeeded, so a failed one is still followed by a ROLLBACK.
        done_ = true;
    }

private:
    C& connection_;
    bool done_ = false;
};

}  // namespace

void PostgresBackendStore::CreatePlayer(const std::string& playerId, std::int64_t now, const TokenHash& session,
                                        std::int64_t sessionExpiry, const TokenHash& access,
                                        std::int64_t accessExpiry) {
    // Declared before the transaction, so a ROLLBACK is sent while the connection is still locked.
    Lease lease(*this);
    {
        Scope transaction(*lease);
        // The player goes first because the other two rows refer to it by foreign key.
        lease->Run("insert_player", {Text(playerId), Int(now)});
        lease->Run("insert_session", {Hash(session), Text(playerId), Int(sessionExpiry)});
        lease->Run("insert_access", {Hash(access), Text(playerId), Int(accessExpiry)});
        transaction.Commit();
    }
    // Outside the transaction, so the new rows are already committed and the deletes do not
    // lengthen it.
    PurgeExpired(*lease, now);
}

std::optional<std::string> PostgresBackendStore::RenewSession(const TokenHash& session, std::int64_t now,
                                                              std::int64_t sessionExpiry, const TokenHash& access,
                                                              std::int64_t accessExpiry) {
    Lease lease(*this);
    std::optional<std::string> player;
    {
        Scope transaction(*lease);
        // FOR UPDATE keeps the row locked until the transaction ends: a second renewal of the same
        // session waits, and a purge skips it.
        player = FirstValue(lease->Run("lock_session", {Hash(session), Int(now)}).get());
        if (!player) {
            // Leaves through the destructor of Scope, which rolls back; nothing was written and no
            // purge follows.
            return std::nullopt;
        }
        // Sets the new expiry outright; it is not added to the old one.
        lease->Run("extend_session", {Hash(session), Int(sessionExpiry)});
        lease->Run("insert_access", {Hash(access), Text(*player), Int(accessExpiry)});
        transaction.Commit();
    }
    PurgeExpired(*lease, now);
    return player;
}

std::optional<BackendStore::AccessGrant> PostgresBackendStore::FindAccessToken(const TokenHash& access,
                                                                               std::int64_t now) {
    Lease lease(*this);
    // Kept in a variable because two columns are read from it. The statement filters on expiry
    // itself, so an expired token looks like an unknown one.
    const Result result = lease->Run("player_for_access", {Hash(access), Int(now)});
    auto player = FirstValue(result.get());
    if (!player) {
        return std::nullopt;
    }
    // expires_at is cast to text in the statement, so its binary form is its decimal digits.
    const std::string expiry(PQgetvalue(result.get(), 0, 1), static_cast<std::size_t>(PQgetlength(result.get(), 0, 1)));
    return AccessGrant{std::move(*player), std::strtoll(expiry.c_str(), nullptr, 10)};
}

std::optional<std::string> PostgresBackendStore::LoadItem(const std::string& playerId, std::string_view key) {
    Lease lease(*this);
    // FirstValue copies the bytes before the temporary result is freed at the end of the
    // statement.
    return FirstValue(lease->Run("load_item", {Text(playerId), Bytes(key)}).get());
}

void PostgresBackendStore::SaveItem(const std::string& playerId, std::string_view key, std::string_view value,
                                    std::int64_t now) {
    Lease lease(*this);
    // An upsert in a single statement, so it needs no explicit transaction: saving the same key
    // again replaces the value and updated_at.
    lease->Run("save_item", {Text(playerId), Bytes(key), Bytes(value), Int(now)});
}

bool PostgresBackendStore::DeleteItem(const std::string& playerId, std::string_view key) {
    Lease lease(*this);
    const Result result = lease->Run("delete_item", {Text(playerId), Bytes(key)});
    // PQcmdTuples gives the number of deleted rows as text. The primary key allows one at most, so
    // this is "1" for an item that existed and "0" otherwise.
    return std::string_view(PQcmdTuples(result.get())) != "0";
}

}  // namespace companion
