// The speech service's recognition answer is outside input. Whatever its body, reading it gives an
// answer or a problem, never an exception or a crash; recognised speech always has a text, within
// the bound of one utterance's text, and no match never has one; a problem never carries a line
// break of the body into the log.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "adapters/cloudspeech/CloudSpeechRecognitionAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using companion::ResultReason;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const auto answer = companion::CloudSpeechRecognitionAnswer::Read(body, problem);
    if (!answer) {
        if (problem.empty() || problem.find_first_of("\r\n") != std::string::npos) std::abort();
        return 0;
    }
    if (!problem.empty()) std::abort();
    if (answer->reason == ResultReason::RecognizedSpeech && answer->text.empty()) std::abort();
    if (answer->text.size() > companion::CloudSpeechRecognitionAnswer::MaxTextBytes) std::abort();
    if (answer->reason == ResultReason::NoMatch && !answer->text.empty()) std::abort();
    if (answer->reason != ResultReason::RecognizedSpeech && answer->reason != ResultReason::NoMatch) std::abort();
    return 0;
}
