#pragma once
// The backend's durable state in one SQLite file, the embedded default: players, their session and
// access tokens (as SHA-256 digests only) and each player's cloud items.
//
// The schema is versioned (PRAGMA user_version) and migrated forward when the store opens; a file
// written by a newer program, or a file that belongs to another program, is refused with a clear
// error before anything is written (the file is switched to WAL only once it is known to be ours). Every statement is prepared and takes outside values only as bound
// parameters. Writes commit durably before a method returns (see SqliteConnection).
//
// One process at a time owns the file: the store holds an exclusive lock on it while it lives, and
// a second store on the same file (in this process or another) is refused with a clear error.
// That is what lets it remember the cloud items it read and wrote (SqliteItemCache): a read of an
// unchanged item needs no database read. Instances that share players share a PostgreSQL database.
//
// Thread rules: every method may be called from any thread at once. Writes go through one writer
// connection under a lock; reads take one of a few reader connections (each under its own lock),
// so a read never waits for a writer's disk flush.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/BackendStore.h"
#include "backend/ExclusiveFileLock.h"
#include "backend/SqliteConnection.h"
#include "backend/SqliteItemCache.h"

namespace companion {

class SqliteBackendStore final : public BackendStore {
public:
    // Opens or creates the database and brings its schema up to date. Throws SqliteError.
    explicit SqliteBackendStore(const std::filesystem::path& path, std::size_t readerCount = 4);
    ~SqliteBackendStore() override;
    SqliteBackendStore(const SqliteBackendStore&) = delete;
    SqliteBackendStore& operator=(const SqliteBackendStore&) = delete;

    void CreatePlayer(const std::string& playerId, std::int64_t now, const TokenHash& session,
                      std::int64_t sessionExpiry, const TokenHash& access, std::int64_t accessExpiry) override;
    std::optional<std::string> RenewSession(const TokenHash& session, std::int64_t now, std::int64_t sessionExpiry,
                                            const TokenHash& access, std::int64_t accessExpiry) override;
    std::optional<AccessGrant> FindAccessToken(const TokenHash& access, std::int64_t now) override;

    std::optional<std::string> LoadItem(const std::string& playerId, std::string_view key) override;
    void SaveItem(const std::string& playerId, std::string_view key, std::string_view value, std::int64_t now) override;
    bool DeleteItem(const std::string& playerId, std::string_view key) override;

    std::int64_t StoredSchemaVersion() override;

private:
    class ReaderLease;

    // Runs a write under the writer lock; see the definition for what a failure does.
    template <typename Work>
    auto Write(Work work) -> decltype(work());
    void Migrate();
    bool HoldsTables();
    void PurgeExpired(std::int64_t now);

    // First, so that it outlives the connections: its descriptor is closed only after theirs.
    ExclusiveFileLock owner_;
    SqliteItemCache items_;

    std::mutex writerMutex_;
    std::unique_ptr<SqliteConnection> writer_;  // guarded by writerMutex_

    // Each reader has its own lock. A thread tries the reader its number points at first and then the
    // others, so with about as many readers as busy threads a read rarely waits or sleeps.
    struct Reader {
        std::mutex mutex;
        std::unique_ptr<SqliteConnection> connection;  // used under mutex
    };
    std::vector<std::unique_ptr<Reader>> readers_;
};

}  // namespace companion
