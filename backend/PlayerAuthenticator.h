#pragma once
// Anonymous sign-in and access-token checks over the store. A sign-in without a session token
// creates a player; one with a valid session token signs that player in again and extends the
// session. Each sign-in issues a fresh access token that expires after the configured lifetime;
// older access tokens stay valid until their own expiry. Tokens leave only in the sign-in answer:
// the store sees their SHA-256 digests. Checked tokens are remembered (AccessTokenCache) until they
// expire, so a request reads the database once, for its data.
//
// Thread rules: every method may be called from any thread at once.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend/AccessTokenCache.h"
#include "backend/BackendOptions.h"
#include "backend/BackendStore.h"

namespace companion {

class PlayerAuthenticator {
public:
    struct SignIn {
        std::string playerId;
        std::string accessToken;
        std::string sessionToken;
        std::int64_t expiresIn = 0;  // seconds until the access token expires
    };

    PlayerAuthenticator(BackendStore& store, BackendClock clock, std::chrono::seconds accessLifetime,
                        std::chrono::seconds sessionLifetime);

    // Returns nothing when a session token was given but is unknown or expired.
    std::optional<SignIn> SignInAnonymously(std::string_view sessionToken);
    // The signed-in player of an access token, if the token is known and not expired.
    std::optional<std::string> PlayerForAccessToken(std::string_view accessToken);

private:
    std::int64_t Now() const;

    BackendStore& store_;
    AccessTokenCache cache_;
    BackendClock clock_;
    std::chrono::seconds accessLifetime_;
    std::chrono::seconds sessionLifetime_;
};

}  // namespace companion
