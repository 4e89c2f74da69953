#pragma once
// One parsed request as a route handler sees it: method, raw target, header fields, body and the
// client's address. It refers to the HTTP layer's message and lives only while its handler runs.
//
// Header values reaching a handler hold no control character (the HTTP layer refuses those with
// 400), so a value cannot be cut short by a NUL. Safe to read from the handler's thread.

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace companion {

class ServerRequest {
public:
    using Message = boost::beast::http::request<boost::beast::http::string_body>;

    ServerRequest(const Message& message, std::string_view remoteAddress)
        : message_(message), remoteAddress_(remoteAddress) {}

    std::string_view Method() const { return message_.method_string(); }
    // As sent: "/cloud/items/a%2Fb?x=1".
    std::string_view Target() const { return message_.target(); }
    // The target without its query, not decoded.
    std::string_view Path() const;
    const std::string& Body() const { return message_.body(); }
    std::string_view RemoteAddress() const { return remoteAddress_; }

    bool HasHeader(std::string_view name) const;
    // The first field of that name (any letter case).
    std::optional<std::string_view> Header(std::string_view name) const;
    // A query parameter, percent-decoded with '+' as a space; empty when absent.
    std::string QueryValue(std::string_view name) const;

private:
    const Message& message_;
    std::string_view remoteAddress_;
};

}  // namespace companion
