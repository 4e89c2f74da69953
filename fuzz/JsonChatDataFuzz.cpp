// The stored chat history ("previousChats" in the settings file) is read back at every start; the
// file lives on the device, where anything may have changed it.

#include <cstddef>
#include <cstdint>

#include "conversation/ChatData.h"
#include "fuzz/JsonRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    companion::fuzz::CheckJsonRoundTrip<companion::ChatData>(text);
    return 0;
}
