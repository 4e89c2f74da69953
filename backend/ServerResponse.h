#pragma once
// The answer a route handler fills in: status, body and its type, and extra header fields. The HTTP
// layer adds Content-Length, Cache-Control: no-store and the connection fields. A plain value.

#include <string>
#include <utility>
#include <vector>

namespace companion {

struct ServerResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    void SetContent(std::string content, std::string type) {
        body = std::move(content);
        contentType = std::move(type);
    }
    void SetHeader(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
};

}  // namespace companion
