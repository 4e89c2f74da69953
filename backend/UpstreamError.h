#pragma once
// A failure of the chat model server the backend forwards to: unreachable, too slow, an error
// status, or an answer that is not a chat completion. The server answers it with 502 and a JSON
// error naming the kind. The message holds the status or the transport's explanation, never the
// API key or a body, so it is safe to log. Safe to copy and read from any thread.

#include <stdexcept>
#include <string>

namespace companion {

class UpstreamError : public std::runtime_error {
public:
    enum class Kind { Unreachable, Timeout, Status, BadAnswer };

    UpstreamError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

    Kind ErrorKind() const noexcept { return kind_; }

private:
    Kind kind_;
};

}  // namespace companion
