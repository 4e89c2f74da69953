#pragma once
// The property every JSON fuzz target checks for its records: reading arbitrary bytes either
// throws JsonError or yields a record; a record that was read always writes, and what it writes
// reads back to a record that writes the same text. Anything else (another exception, a crash, a
// sanitizer report, a changed text) aborts, which the fuzzer reports with the input.
// Called from the fuzzer's thread only.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Json.h"

namespace companion::fuzz {

template <class Record>
void CheckJsonRoundTrip(std::string_view text) {
    std::optional<Record> record;
    try {
        record = Json::Read<Record>(text);
    } catch (const JsonError&) {
        return;
    }
    const std::string written = Json::Write(*record);
    const std::string rewritten = Json::Write(Json::Read<Record>(written));
    if (rewritten != written) {
        std::fprintf(stderr, "round trip changed the text:\n%s\n%s\n", written.c_str(), rewritten.c_str());
        std::abort();
    }
}

}  // namespace companion::fuzz
