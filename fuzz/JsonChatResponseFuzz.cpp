// The backend's chat answer is the one JSON body the app reads from the network on every turn.

#include <cstddef>
#include <cstdint>

#include "conversation/ChatResponse.h"
#include "fuzz/JsonRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    companion::fuzz::CheckJsonRoundTrip<companion::ChatResponse>(text);
    return 0;
}
