/*
 * Issues and checks player tokens, with the store as the record and the cache as a shortcut in
 * front of it. Both ways of signing in write to the store first and fill the cache only once that
 * has succeeded. A token check goes the other way: cache, then store, then back into the cache.
 * Times are whole seconds since the epoch, taken from one clock.
 */
#include "backend/PlayerAuthenticator.h"

#include <utility>

#include "backend/SecretToken.h"

namespace companion {

// An empty clock is replaced by the system clock, so Now can call clock_ without a test. The store
// is held by reference and must outlive this object.
PlayerAuthenticator::PlayerAuthenticator(BackendStore& store, BackendClock clock, std::chrono::seconds accessLifetime,
                                         std::chrono::seconds sessionLifetime)
    : store_(store),
      clock_(clock ? std::move(clock) : BackendClock([] { return std::chrono::system_clock::now(); })),
      accessLifetime_(accessLifetime),
      sessionLifetime_(sessionLifetime) {}

std::int64_t PlayerAuthenticator::Now() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
}

std::optional<PlayerAuthenticator::SignIn> PlayerAuthenticator::SignInAnonymously(std::string_view sessionToken) {
    // Read once, so both expiries and the cache entry agree: at 1000 with a lifetime of 3600 the
    // access token expires at 4600.
    const std::int64_t now = Now();
    SignIn result;
    result.accessToken = SecretToken::Generate();
    result.expiresIn = accessLifetime_.count();
    const std::int64_t accessExpiry = now + accessLifetime_.count();
    const std::int64_t sessionExpiry = now + sessionLifetime_.count();
    if (sessionToken.empty()) {
        result.playerId = SecretToken::NewPlayerId();
        result.sessionToken = SecretToken::Generate();
        const TokenHash access = SecretToken::Hash(result.accessToken);
        store_.CreatePlayer(result.playerId, now, SecretToken::Hash(result.sessionToken), sessionExpiry, access,
                            accessExpiry);
        cache_.Remember(access, result.playerId, accessExpiry, now);
        return result;
    }
    const TokenHash access = SecretToken::Hash(result.accessToken);
    auto player = store_.RenewSession(SecretToken::Hash(sessionToken), now, sessionExpiry, access, accessExpiry);
    // The access token generated above is simply dropped here; it was neither remembered nor given
    // out.
    if (!player) {
        return std::nullopt;
    }
    // Must come before the move below, which empties *player.
    cache_.Remember(access, *player, accessExpiry, now);
    result.playerId = std::move(*player);
    // The session token is kept, not rotated: a client that loses the answer to a sign-in must
    // still be able to sign the same player in with the token it already holds.
    result.sessionToken = std::string(sessionToken);
    return result;
}

std::optional<std::string> PlayerAuthenticator::PlayerForAccessToken(std::string_view accessToken) {
    if (accessToken.empty()) {
        return std::nullopt;
    }
    const TokenHash access = SecretToken::Hash(accessToken);
    const std::int64_t now = Now();
    if (auto player = cache_.Find(access, now)) {
        return player;
    }
    auto grant = store_.FindAccessToken(access, now);
    // A refusal is not remembered, so an unknown token asks the store each time.
    if (!grant) {
        return std::nullopt;
    }
    // Remembered with the expiry the store holds, so caching does not lengthen the token's life.
    cache_.Remember(access, grant->playerId, grant->expiresAt, now);
    return std::move(grant->playerId);
}

}  // namespace companion
