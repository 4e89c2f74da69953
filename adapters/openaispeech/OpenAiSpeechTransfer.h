#pragma once
// One blocking POST to an OpenAI-compatible server on libcurl: a JSON body, or a multipart form
// (a file and text fields). TLS verification stays on, redirects are not followed (the key goes to
// the configured host only), only http and https are spoken, and "Expect: 100-continue" is not
// sent, since several local servers never answer it and the upload would wait a second for
// nothing. The whole exchange has a time-out and the answer is read up to a limit: a larger one
// is aborted as it arrives, never kept. The answer's status, body and Retry-After header come back;
// a transport failure comes back as a failure kind and curl's message (which never holds the key).
// `cancelled` is asked while the exchange runs; true aborts it.
//
// Thread rules: Perform blocks the calling thread; any number of threads may each run their own.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace companion {

class OpenAiSpeechTransfer {
public:
    enum class Failure { None, Timeout, Connection, Cancelled, TooLarge, Other };

    struct FormPart {
        std::string name;
        std::string data;
        // Set for a file part.
        std::string fileName;
        std::string contentType;
    };

    struct Request {
        std::string url;
        // Empty: no Authorization header.
        std::string apiKey;
        std::string userAgent;
        std::string accept = "application/json";
        // Sent as application/json when there is no form.
        std::string jsonBody;
        std::vector<FormPart> form;
        std::chrono::milliseconds connectTimeout{5000};
        std::chrono::milliseconds timeout{15000};
        std::size_t answerLimit = 64 * 1024;
    };

    struct Result {
        Failure failure = Failure::None;
        std::string error;  // curl's message for a failure
        long status = 0;
        std::string body;
        std::optional<std::string> retryAfter;
    };

    static Result Perform(const Request& request, const std::function<bool()>& cancelled);
};

}  // namespace companion
