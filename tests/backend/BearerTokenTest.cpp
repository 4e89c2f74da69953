// BearerToken: the scheme word in any case, then the token; anything else is no token.

#include "backend/BearerToken.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace companion {
namespace {

// Runs a table of Authorization header values through FromHeader and compares each result with the
// expected token, or nullopt where the value holds none. Spaces and tabs around the token are
// dropped, but a second word after it, as in "bearer a b", voids the whole value.
TEST(BearerTokenTest, ReadsTheTokenAfterTheSchemeWord) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"bearer abc", "abc"},        {"Bearer abc", "abc"},       {"BEARER abc", "abc"},
        {"bEaReR   abc  ", "abc"},    {"\tbearer\tabc", "abc"},    {"bearer a.b-c_d~e+f/g=", "a.b-c_d~e+f/g="},
        {"", std::nullopt},           {"bearer", std::nullopt},    {"bearer   ", std::nullopt},
        {"Basic abc", std::nullopt},  {"bearerabc", std::nullopt}, {"bearer: abc", std::nullopt},
        {"bearer a b", std::nullopt}, {"abc", std::nullopt},
    };
    for (const auto& [header, token] : cases) {
        const auto read = BearerToken::FromHeader(header);
        // The token is copied into a std::string so that both sides compare as the same optional
        // type.
        EXPECT_EQ(read ? std::optional<std::string>(std::string(*read)) : std::nullopt, token) << "'" << header << "'";
    }
}

}  // namespace
}  // namespace companion
