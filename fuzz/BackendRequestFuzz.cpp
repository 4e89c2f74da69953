// The backend reads two things from every request before anything else: the cloud item's key from
// the request target and the access token from the "Authorization" header, both straight from the
// network. The input is split at its first newline: the target before it, the header after it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "backend/BearerToken.h"
#include "backend/CloudKey.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view target = input.substr(0, newline);
    const std::string_view header = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    using companion::CloudKey;
    const CloudKey::Parsed parsed = CloudKey::FromTarget(target);
    // Decoding only ever shortens; the problem says exactly what is wrong with the key.
    if (parsed.key.size() > target.size()) std::abort();
    const CloudKey::Problem expected = parsed.key.empty()                       ? CloudKey::Problem::Empty
                                       : parsed.key.size() > CloudKey::MaxBytes ? CloudKey::Problem::TooLong
                                                                                : CloudKey::Problem::None;
    if (parsed.problem != expected) std::abort();
    if (CloudKey::PercentDecode(target).size() > target.size()) std::abort();

    // A token is a non-empty run without blanks that lies inside the header, after the scheme.
    if (const auto token = companion::BearerToken::FromHeader(header)) {
        if (token->empty() || token->data() < header.data() ||
            token->data() + token->size() > header.data() + header.size()) {
            std::abort();
        }
        for (const char c : *token) {
            if (IsSpace(c)) std::abort();
        }
        if (static_cast<std::size_t>(token->data() - header.data()) < 7) std::abort();  // "bearer" and a blank
    }
    return 0;
}
