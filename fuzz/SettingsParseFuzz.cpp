// The settings file is read at every start and may have been damaged by anything that touched the
// disk. Parse must accept any bytes; what it reads must write out and read back to the same values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/engine/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = companion::Settings::Parse(text);
    std::string written;
    try {
        written = companion::Settings::Serialize(parsed.values);
    } catch (const std::exception&) {
        // Serialize refuses strings that are not UTF-8; Parse must never have produced one.
        std::abort();
    }
    const auto again = companion::Settings::Parse(written);
    if (!again.errors.empty() || again.values != parsed.values) std::abort();
    return 0;
}
