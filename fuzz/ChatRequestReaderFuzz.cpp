// The chat turn's request reader against the reference reader it must match: for any text,
// ChatRequestReader::Read gives what Json::Read gives (the same record, or an error), and when its
// fast path answers, Json::Read takes the text too and reads the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "backend/ChatRequestReader.h"
#include "platform/json/JsonError.h"

namespace {

std::optional<std::string> Reference(std::string_view text) {
    try {
        return companion::Json::Write(companion::Json::Read<companion::ChatRequest>(text));
    } catch (const companion::JsonError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> expected = Reference(text);
    if (const auto fast = companion::ChatRequestReader::TryRead(text)) {
        if (!expected || companion::Json::Write(*fast) != *expected) std::abort();
    }
    std::optional<std::string> read;
    try {
        read = companion::Json::Write(companion::ChatRequestReader::Read(text));
    } catch (const companion::JsonError&) {}
    if (read != expected) std::abort();
    return 0;
}
