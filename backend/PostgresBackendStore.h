#pragma once
// The backend's durable state in a PostgreSQL database, so that any number of backend instances
// behind a load balancer serve the same players: the schema and behaviour of SqliteBackendStore,
// spoken through libpq. Tokens are kept as SHA-256 digests; keys and values as bytea (a value may
// hold any byte a JSON string can, NUL included, which PostgreSQL's text cannot).
//
// The schema version sits in the table companion_backend_schema. It is read before anything is
// written: a database that holds other tables but not ours, or a newer schema, is refused without
// a change. An empty database is set up in one transaction under an advisory lock, so instances
// starting at once do it once. Every statement is prepared on each connection and takes outside
// values only as bound parameters. A write commits (synchronous_commit as the server sets it, on
// by default) before its method returns.
//
// Thread rules: every method may be called from any thread at once. Each call holds one of a fixed
// set of connections for its statements. A thread keeps to the connection it was given in turn at
// its first call, so the event threads (no more of them than connections) each talk to a database
// server process of their own and never wait for one another; a thread finding its connection
// taken takes any free one, and waits for its own only when all are taken. A connection the server
// dropped is reset when it is next taken.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "backend/BackendStore.h"

namespace companion {

class PostgresBackendStore final : public BackendStore {
public:
    // url: a libpq connection URI ("postgresql://user@host/db?host=/run/socket"). Throws
    // PostgresError.
    PostgresBackendStore(const std::string& url, std::size_t connectionCount = 4);
    ~PostgresBackendStore() override;
    PostgresBackendStore(const PostgresBackendStore&) = delete;
    PostgresBackendStore& operator=(const PostgresBackendStore&) = delete;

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
    class Connection;
    class Slot;
    class Lease;

    void Migrate(Connection& connection);
    void PurgeExpired(Connection& connection, std::int64_t now);
    std::size_t SlotOfThisThread();

    std::string url_;
    std::vector<std::unique_ptr<Slot>> slots_;  // fixed after construction; each guards its own
    std::atomic<std::size_t> nextSlot_{0};      // the slot the next thread new to this store keeps to
};

}  // namespace companion
