#pragma once
// How a failed exchange with an OpenAI-compatible server becomes a cancellation: its error code and
// the details the log line shows. 401 is a key the server refused, 403 a key without access, 429
// too many requests (with the Retry-After the server gave), 400, 404, 415 and 422 a request the
// server cannot serve (a wrong base address or model, most often), 503 a server that is not ready,
// other statuses the server failing; a time-out, a connection that failed or dropped, and an answer
// larger than the adapter keeps. The time-outs, lost connections and 503 are the codes after which
// the app checks its connection; the others end the user's press or line at once. The details name
// the server ("the speech server", "the transcription server") and never hold the key, a token or
// the server's body, which may echo them. Pure functions; safe from any thread.

#include <optional>
#include <string>
#include <string_view>

#include "adapters/openaispeech/OpenAiSpeechTransfer.h"
#include "platform/speech/CancellationErrorCode.h"

namespace companion {

struct OpenAiSpeechError {
    CancellationErrorCode code = CancellationErrorCode::NoError;
    std::string details;

    // Nothing for an answer in 200-299. `limit` is the answer limit the request had.
    static std::optional<OpenAiSpeechError> Of(const OpenAiSpeechTransfer::Result& result, std::string_view server,
                                               std::size_t limit);
};

}  // namespace companion
