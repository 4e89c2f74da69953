#pragma once
// One blocking HTTP exchange with the speech service on libcurl: a POST whose body is either given
// whole or pulled piece by piece from a source while it is sent (chunked transfer encoding, for the
// audio of an utterance that is still being spoken). TLS verification stays on; redirects are not
// followed. The answer's status, body and Retry-After header come back; a transport failure comes
// back as a failure kind and curl's message. `cancelled` is asked while the exchange runs; true
// aborts it.
//
// The answer is outside input, so its body is bounded: one that declares or reaches more than
// `maxAnswerBytes` is dropped as it arrives (never held whole) and the exchange fails with TooLarge,
// unless its status already failed it (that status is then the answer, with an empty body). A
// streamed body (`expectContinue`) asks for "Expect: 100-continue", so a service that refuses the
// request at its headers (a bad key) answers before any audio goes out. An upload that makes no
// progress for `answerTimeout` (a service that stopped reading) fails with Timeout, as does an
// answer that takes longer once the body is out.
//
// Thread rules: Perform blocks the calling thread; any number of threads may each run their own.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace companion {

class CloudSpeechTransfer {
public:
    enum class Failure { None, Timeout, Connection, Cancelled, TooLarge, Other };

    struct Request {
        std::string url;  // with its query, already encoded
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // When set, the body is pulled from it: it fills the span and returns how many bytes it
        // wrote; 0 ends the body. It may block until audio is there.
        std::function<std::size_t(std::span<char>)> source;
        // Sends "Expect: 100-continue" and waits for the 100 (at most a second, as curl does)
        // before the body.
        bool expectContinue = false;
        std::chrono::milliseconds connectTimeout{5000};
        // Counted from the moment the whole body is sent, and while the upload makes no progress.
        std::chrono::milliseconds answerTimeout{15000};
        // The largest answer body kept.
        std::size_t maxAnswerBytes = 64 * 1024;
    };

    struct Result {
        Failure failure = Failure::None;
        std::string error;  // curl's message for a failure
        long status = 0;
        std::vector<std::uint8_t> body;
        std::optional<std::string> retryAfter;
    };

    static Result Perform(const Request& request, const std::function<bool()>& cancelled);
};

}  // namespace companion
