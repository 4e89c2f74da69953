#pragma once
// The speech service's answer to one recognition request, in its detailed form (the first entry of
// "NBest", its "Display") or its simple one ("DisplayText"). Success with a text is recognised
// speech; Success without one, NoMatch, InitialSilenceTimeout and BabbleTimeout are no match.
// The body is outside input: anything else (not JSON, no status, another status) is no answer.
//
// A plain value; Read is safe from any thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/speech/recognition/ResultReason.h"

namespace companion {

struct CloudSpeechRecognitionAnswer {
    ResultReason reason = ResultReason::NoMatch;
    std::string text;

    // Nothing, with `problem` saying why, when the body is not a recognition result.
    static std::optional<CloudSpeechRecognitionAnswer> Read(std::string_view body, std::string& problem);
};

}  // namespace companion
