// Records the app reads from stores and from the backend configuration: the chat request form
// (also the stored history's messages), the per-language chat prompts, and a stored-profile shape
// with optional lists and every scalar kind the reader supports.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversation/ChatConfigurations.h"
#include "conversation/ChatRequest.h"
#include "conversation/ResponseFeeling.h"
#include "fuzz/JsonRoundTrip.h"

namespace companion::fuzz {

struct FuzzProfile {
    std::optional<std::string> BotName;
    std::string QuotedCharacter = "None";
    std::optional<std::vector<std::string>> ChoosenBotTraits;
    std::optional<std::vector<std::string>> ChoosenBotTraits_loc;
    std::vector<ChatMessage> messages;
    std::optional<ChatMessage> lastMessage;
    bool flag = false;
    std::int32_t small = 0;
    std::int64_t big = 0;
    std::uint32_t count = 0;
    float level = 0;
    double ratio = 0;
    ResponseFeeling feeling = ResponseFeeling::Neutral;
    std::vector<std::vector<std::int32_t>> grid;
};
COMPANION_JSON_RECORD(FuzzProfile, BotName, QuotedCharacter, ChoosenBotTraits, ChoosenBotTraits_loc, messages,
                      lastMessage, flag, small, big, count, level, ratio, feeling, grid)

}  // namespace companion::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    companion::fuzz::CheckJsonRoundTrip<companion::ChatRequest>(text);
    companion::fuzz::CheckJsonRoundTrip<companion::ChatConfigurations>(text);
    companion::fuzz::CheckJsonRoundTrip<companion::fuzz::FuzzProfile>(text);
    return 0;
}
