#pragma once
// The speech service's answer to one recognition request, in its detailed form (the first entry of
// "NBest", its "Display") or its simple one ("DisplayText"). Success with a text is recognised
// speech; Success with an empty text or an empty "NBest", NoMatch, InitialSilenceTimeout and
// BabbleTimeout are no match. The body is outside input: anything else (not JSON, no status or one
// that is not a string, another status such as Error or EndOfDictation, a text of the wrong type,
// a text longer than MaxTextBytes) is no answer.
//
// A plain value; Read is safe from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/speech/recognition/ResultReason.h"

namespace companion {

struct CloudSpeechRecognitionAnswer {
    // An utterance is at most 60 s of audio (the short-audio interface takes no more), which even
    // fast speech says in well under 2 KiB of text in any of the app's languages.
    static constexpr std::size_t MaxTextBytes = 4096;

    ResultReason reason = ResultReason::NoMatch;
    std::string text;

    // Nothing, with `problem` saying why, when the body is not a recognition result.
    static std::optional<CloudSpeechRecognitionAnswer> Read(std::string_view body, std::string& problem);
};

}  // namespace companion
