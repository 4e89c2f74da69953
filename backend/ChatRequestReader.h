#pragma once
// Reads the body of a chat turn into a ChatRequest on the fast path of simdjson: the text is
// validated whole (syntax, UTF-8, nothing after the value) into the parser's flat document, which
// is then walked straight into the record. It accepts only the plain shape the app sends (an
// object whose known members are what the record declares, or null; other members of any shape
// are skipped). Anything else, including any error, a member given twice and what simdjson refuses
// that nlohmann may take (very large numbers, deep nesting), is handed to Json::Read, so every
// answer, and every error message, is exactly Json::Read's.
//
// Thread rules: callable from any thread at once; each thread keeps its own parser.

#include <optional>
#include <string_view>

#include "conversation/ChatRequest.h"

namespace companion {

class ChatRequestReader {
public:
    // What Json::Read<ChatRequest>(text) gives, also when it throws JsonError.
    static ChatRequest Read(std::string_view text);
    // The one-pass read alone: nothing when the text is not the plain shape it handles.
    static std::optional<ChatRequest> TryRead(std::string_view text);
};

}  // namespace companion
