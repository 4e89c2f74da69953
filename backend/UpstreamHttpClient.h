#pragma once
// JSON POSTs from the backend to the chat model server, over libcurl: TLS certificates and host
// names are verified, redirects are not followed (so the API key goes to the configured host
// only), only http and https are spoken, each call has a total time-out and an answer is read up to
// AnswerLimit bytes (a chat answer is a few KiB; a larger one is refused, not kept).
//
// The URL is checked when the client is made: https, or http to a loopback host only, because the
// API key travels in the request.
//
// Thread rules: Post may be called from any thread at once; each call uses its own curl handle.

#include <chrono>
#include <cstddef>
#include <string>

namespace companion {

class UpstreamHttpClient {
public:
    struct Answer {
        long status = 0;
        std::string body;
    };

    static constexpr std::size_t AnswerLimit = 1024 * 1024;

    // Throws BackendError for a URL that is not https, or http to a host that is not loopback.
    UpstreamHttpClient(std::string url, std::string apiKey, std::chrono::milliseconds timeout);

    // Throws UpstreamError (Unreachable or Timeout) when no HTTP answer arrived, BadAnswer for one
    // larger than AnswerLimit.
    Answer Post(const std::string& jsonBody) const;

    static bool IsLoopbackHost(const std::string& host);

private:
    std::string url_;
    std::string authorization_;  // the whole header line; empty without a key
    std::chrono::milliseconds timeout_;
};

}  // namespace companion
