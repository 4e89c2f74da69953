#pragma once
// The answer to one HTTP exchange that reached a server: its status and body text. A status outside
// 200-299 is still an answer; callers decide whether it fails them. A plain value.

#include <string>

namespace companion {

struct HttpResponse {
    long status = 0;
    std::string body;

    bool IsSuccess() const { return status >= 200 && status < 300; }
    // The error text callers log for a status that failed them, as "HTTP/1.1 <status>".
    std::string StatusText() const { return "HTTP/1.1 " + std::to_string(status); }
};

}  // namespace companion
