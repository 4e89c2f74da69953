#pragma once
// Reads the access token from an "Authorization" header value: the scheme word "bearer" in any
// letter case, white space, then the token. Anything else yields no token, which the server answers
// with 401. Pure; safe from any thread.

#include <optional>
#include <string_view>

namespace companion {

class BearerToken {
public:
    static std::optional<std::string_view> FromHeader(std::string_view header);
};

}  // namespace companion
