/*
 * Escapes single URL components with curl and joins encoded pairs into a query at the end of a
 * URL.
 */
#include "adapters/curl/UrlEscape.h"

#include <curl/curl.h>

#include <climits>
#include <memory>
#include <new>
#include <stdexcept>

namespace companion {

std::string UrlEscape::Component(std::string_view text) {
    // Length 0 would make curl call strlen on data, which need not be zero-terminated.
    if (text.empty()) return {};
    if (text.size() > static_cast<std::size_t>(INT_MAX)) throw std::length_error("UrlEscape: the text is too long.");
    // libcurl accepts no handle here since 7.82.
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())), &curl_free);
    if (!escaped) throw std::bad_alloc();
    return std::string(escaped.get());
}

std::string UrlEscape::WithQuery(std::string url, const std::vector<std::pair<std::string, std::string>>& query) {
    if (query.empty()) return url;
    // "/p?a=1" with the pair b, "x y" becomes "/p?a=1&b=x%20y"; without the "?" the first
    // separator would be "?".
    char separator = url.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [key, value] : query) {
        url += separator;
        url += Component(key);
        url += '=';
        url += Component(value);
        separator = '&';
    }
    return url;
}

}  // namespace companion
