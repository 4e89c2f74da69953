// The chat model's answer is arbitrary text (any bytes, broken UTF-8 included) that the history keeps
// trimmed to its first sentences. The trimmed text is always a prefix of the answer, and trimming
// it again changes nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "conversation/ChatGenerator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    const std::string trimmed = companion::ChatGenerator::TrimCompletedPhrase(answer);
    if (trimmed.size() > answer.size() || answer.substr(0, trimmed.size()) != trimmed) std::abort();
    if (companion::ChatGenerator::TrimCompletedPhrase(trimmed) != trimmed) std::abort();
    return 0;
}
