/*
 * Reads parts of the request target and header fields straight from the parsed message. Paths and
 * header values come back as views into that message, so they must not outlive it, while query
 * values are decoded copies.
 */
#include "backend/ServerRequest.h"

#include <algorithm>

#include "backend/CloudKey.h"

namespace companion {

std::string_view ServerRequest::Path() const {
    const std::string_view target = Target();
    return target.substr(0, target.find('?'));
}

bool ServerRequest::HasHeader(std::string_view name) const {
    return message_.find(boost::beast::string_view(name.data(), name.size())) != message_.end();
}

std::optional<std::string_view> ServerRequest::Header(std::string_view name) const {
    const auto found = message_.find(boost::beast::string_view(name.data(), name.size()));
    if (found == message_.end()) {
        return std::nullopt;
    }
    return std::string_view(found->value().data(), found->value().size());
}

std::string ServerRequest::QueryValue(std::string_view name) const {
    const std::string_view target = Target();
    const auto question = target.find('?');
    if (question == std::string_view::npos) {
        return {};
    }
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // A pair without a following '&' is the last one, and emptying the query ends the loop.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const auto equals = pair.find('=');
        // Without '=', the whole pair is the name: "?flag" has the key "flag" and an empty value,
        // which the caller cannot tell from an absent one.
        std::string key(pair.substr(0, equals));
        // Plus signs become spaces before decoding, so that an encoded plus (%2B) stays a plus.
        // The first matching pair wins.
        std::replace(key.begin(), key.end(), '+', ' ');
        if (CloudKey::PercentDecode(key) != name) {
            continue;
        }
        std::string value(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        std::replace(value.begin(), value.end(), '+', ' ');
        return CloudKey::PercentDecode(value);
    }
    return {};
}

}  // namespace companion
