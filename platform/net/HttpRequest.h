#pragma once
// One HTTP request as the app builds it. Query values are given unencoded: the client
// percent-encodes them when it forms the URL, so a value holding a space, "&", "=" or "#" travels as
// one value and adds no parameter. A plain value; no thread rules.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace companion {

struct HttpRequest {
    std::string method = "GET";
    // Scheme, host, port and path, without a query.
    std::string url;
    std::vector<std::pair<std::string, std::string>> query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Absent: the request waits as long as the transport lets it.
    std::optional<std::chrono::milliseconds> timeout;
};

}  // namespace companion
