#pragma once
// The secrets of sign-in: access and session tokens drawn from OpenSSL's CSPRNG (256 bits, written
// as unpadded base64url), their SHA-256 digests, which are all the database ever holds, and player
// identifiers (128 random bits in hex; an identifier is not a secret).
//
// Every function may be called from any thread at once.

#include <array>
#include <string>
#include <string_view>

namespace companion {

using TokenHash = std::array<unsigned char, 32>;

class SecretToken {
public:
    static constexpr std::size_t TokenBytes = 32;
    static constexpr std::size_t PlayerIdBytes = 16;

    // Throws std::runtime_error when the random generator cannot deliver.
    static std::string Generate();
    static TokenHash Hash(std::string_view token);
    static std::string NewPlayerId();
};

}  // namespace companion
