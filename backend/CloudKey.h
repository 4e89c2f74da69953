#pragma once
// The key of a cloud item, taken from the raw request target of /cloud/items/{key}. A key is an
// opaque string: it is percent-decoded exactly once, and whatever that gives ("../", "/", "%2F"
// sent as "%252F") is part of the key. Keys never name files; they are bound into SQL as blobs.
//
// Pure functions; safe from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace companion {

class CloudKey {
public:
    static constexpr std::string_view RoutePrefix = "/cloud/items/";
    static constexpr std::size_t MaxBytes = 256;

    enum class Problem { None, Empty, TooLong };

    struct Parsed {
        std::string key;
        Problem problem = Problem::None;
    };

    // target: the request target as sent ("/cloud/items/a%2Fb?x=1"). The query is not part of the
    // key. An escape that is not two hex digits stays as written, as most servers treat it.
    static Parsed FromTarget(std::string_view target);
    static std::string PercentDecode(std::string_view text);
};

}  // namespace companion
