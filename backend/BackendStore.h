#pragma once
// The backend's durable state: players, their session and access tokens (as SHA-256 digests only)
// and each player's cloud items. Two stores hold it: SqliteBackendStore (one file, the embedded
// default) and PostgresBackendStore (one database shared by any number of backend instances).
// Both keep the same schema and behaviour; every statement is prepared and takes outside values
// only as bound parameters, and a write is durable before its method returns.
//
// Thread rules: every method may be called from any thread at once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend/SecretToken.h"

namespace companion {

class BackendStore {
public:
    static constexpr std::int64_t SchemaVersion = 1;

    struct AccessGrant {
        std::string playerId;
        std::int64_t expiresAt = 0;
    };

    virtual ~BackendStore() = default;

    // Times are seconds since the Unix epoch; a token is valid while now < its expiry.

    // A new player with its first session and access token, in one transaction.
    virtual void CreatePlayer(const std::string& playerId, std::int64_t now, const TokenHash& session,
                              std::int64_t sessionExpiry, const TokenHash& access, std::int64_t accessExpiry) = 0;
    // Signs a session in again: when the session is valid, extends it, adds the access token and
    // returns the player. Returns nothing (and writes nothing) for an unknown or expired session.
    virtual std::optional<std::string> RenewSession(const TokenHash& session, std::int64_t now,
                                                    std::int64_t sessionExpiry, const TokenHash& access,
                                                    std::int64_t accessExpiry) = 0;
    // The player an access token belongs to and its expiry, if the token is known and not expired.
    virtual std::optional<AccessGrant> FindAccessToken(const TokenHash& access, std::int64_t now) = 0;
    std::optional<std::string> PlayerForAccessToken(const TokenHash& access, std::int64_t now) {
        auto grant = FindAccessToken(access, now);
        return grant ? std::optional<std::string>(std::move(grant->playerId)) : std::nullopt;
    }

    virtual std::optional<std::string> LoadItem(const std::string& playerId, std::string_view key) = 0;
    virtual void SaveItem(const std::string& playerId, std::string_view key, std::string_view value,
                          std::int64_t now) = 0;
    // True when the key held a value.
    virtual bool DeleteItem(const std::string& playerId, std::string_view key) = 0;

    virtual std::int64_t StoredSchemaVersion() = 0;
};

}  // namespace companion
