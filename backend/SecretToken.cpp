/*
 * Turns random bytes from OpenSSL into text, unpadded base64url for tokens and hex for player
 * identifiers, and digests tokens with SHA-256. Nothing is remembered between calls except the
 * fetched algorithm, which all threads share.
 */
#include "backend/SecretToken.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <vector>

namespace companion {

namespace {

std::vector<unsigned char> RandomBytes(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("the random generator could not produce a token");
    }
    return bytes;
}

std::string Base64Url(const std::vector<unsigned char>& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    // This is four thirds of the byte count rounded up, the exact length without padding: 32 bytes
    // give (128 + 2) / 3 = 43 characters.
    text.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned value = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += alphabet[(value >> 18) & 63];
        text += alphabet[(value >> 12) & 63];
        text += alphabet[(value >> 6) & 63];
        text += alphabet[value & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One leftover byte gives two characters and two give three, with the missing low bits
        // zero. A 32-byte token fills ten whole groups and leaves two bytes, so 40 + 3 = 43
        // characters.
        const unsigned value = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        text += alphabet[(value >> 18) & 63];
        text += alphabet[(value >> 12) & 63];
        if (rest == 2) {
            text += alphabet[(value >> 6) & 63];
        }
    }
    return text;
}

}  // namespace

std::string SecretToken::Generate() { return Base64Url(RandomBytes(TokenBytes)); }

TokenHash SecretToken::Hash(std::string_view token) {
    // Fetched once: the one-shot SHA256() looks the algorithm up in the provider store, under a
    // process-wide lock, on every call, and every request hashes its token.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    TokenHash digest{};
    // When the fetch or the digest fails, the one-shot call fills the same array, so callers get a
    // SHA-256 digest by either path.
    if (sha256 == nullptr || EVP_Digest(token.data(), token.size(), digest.data(), nullptr, sha256, nullptr) != 1) {
        SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest.data());
    }
    return digest;
}

std::string SecretToken::NewPlayerId() {
    static constexpr char digits[] = "0123456789abcdef";
    std::string id;
    for (const unsigned char byte : RandomBytes(PlayerIdBytes)) {
        // High half first, and a leading zero is kept: byte 0x0a becomes "0a", so 16 bytes make 32
        // characters.
        id += digits[byte >> 4];
        id += digits[byte & 15];
    }
    return id;
}

}  // namespace companion
