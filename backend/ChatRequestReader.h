#pragma once
// Reads the body of a chat turn into a ChatRequest without building a JSON document first: the
// request is read in one pass through nlohmann's event (SAX) parser, with the same lexer, the same
// syntax and UTF-8 rules as Json::Read, straight into the record. It accepts only the plain shape
// the app sends (an object whose known members are what the record declares, or null; other
// members of any shape are skipped). Anything else, including any error and a member given twice,
// is handed to Json::Read, so every answer, and every error message, is exactly Json::Read's.
//
// Thread rules: pure functions, callable from any thread at once.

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
