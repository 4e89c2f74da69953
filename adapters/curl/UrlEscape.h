#pragma once
// UrlEscape: percent-encoding of one URL component (a query key or value, or one path segment) with
// libcurl's escaping: every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") is
// written as %XX, so "/", "?", "&", "=", "#" and spaces never change the URL's structure.
// Pure functions; safe from any thread.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace companion {

class UrlEscape {
public:
    static std::string Component(std::string_view text);
    // url + "?" (or "&" when it has a query already) + k=v&k=v..., every key and value encoded.
    static std::string WithQuery(std::string url, const std::vector<std::pair<std::string, std::string>>& query);
};

}  // namespace companion
