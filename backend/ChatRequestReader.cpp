#include "backend/ChatRequestReader.h"

#include <simdjson.h>

#include <cstddef>
#include <string>
#include <vector>

namespace companion {

namespace {

namespace dom = simdjson::dom;

// A member named twice is left to Json::Read, which has its own rule for it; unknown members may
// repeat, since they are skipped either way.
bool FirstTime(unsigned& seen, unsigned member) {
    const unsigned bit = 1u << member;
    if ((seen & bit) != 0) return false;
    seen |= bit;
    return true;
}

// A string member, or null, which reads as absent. Anything else is not the plain shape.
bool ReadString(dom::element value, std::string& out) {
    if (value.is_null()) return true;
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) return false;
    out.assign(text);
    return true;
}

bool ReadMessages(dom::element value, std::vector<ChatMessage>& out) {
    if (value.is_null()) return true;
    dom::array list;
    if (value.get_array().get(list) != simdjson::SUCCESS) return false;
    out.reserve(list.size());
    for (const dom::element item : list) {
        dom::object fields;
        if (item.get_object().get(fields) != simdjson::SUCCESS) return false;
        ChatMessage& message = out.emplace_back();
        unsigned seen = 0;
        for (const dom::key_value_pair field : fields) {
            if (field.key == "content") {
                if (!FirstTime(seen, 0) || !ReadString(field.value, message.content)) return false;
            } else if (field.key == "role") {
                if (!FirstTime(seen, 1) || !ReadString(field.value, message.role)) return false;
            }
        }
    }
    return true;
}

bool ReadStops(dom::element value, std::vector<std::string>& out) {
    if (value.is_null()) return true;
    dom::array list;
    if (value.get_array().get(list) != simdjson::SUCCESS) return false;
    for (const dom::element item : list) {
        std::string_view text;
        if (item.get_string().get(text) != simdjson::SUCCESS) return false;
        out.emplace_back(text);
    }
    return true;
}

}  // namespace

std::optional<ChatRequest> ChatRequestReader::TryRead(std::string_view text) {
    // One parser per thread: it keeps its buffers, so a turn allocates only the record's strings.
    thread_local dom::parser parser;
    dom::element document;
    // The whole text is validated (syntax, UTF-8, nothing after the value) before anything is read.
    if (parser.parse(text.data(), text.size()).get(document) != simdjson::SUCCESS) return std::nullopt;
    dom::object root;
    if (document.get_object().get(root) != simdjson::SUCCESS) return std::nullopt;
    ChatRequest request;
    unsigned seen = 0;
    for (const dom::key_value_pair member : root) {
        bool plain = true;
        if (member.key == "chatMessages") {
            plain = FirstTime(seen, 0) && ReadMessages(member.value, request.chatMessages);
        } else if (member.key == "FeelingsChats") {
            plain = FirstTime(seen, 1) && ReadMessages(member.value, request.FeelingsChats);
        } else if (member.key == "stop") {
            plain = FirstTime(seen, 2) && ReadStops(member.value, request.stop);
        } else if (member.key == "quotedName") {
            plain = FirstTime(seen, 3) && ReadString(member.value, request.quotedName);
        }
        if (!plain) return std::nullopt;
    }
    return request;
}

ChatRequest ChatRequestReader::Read(std::string_view text) {
    if (auto request = TryRead(text)) {
        return std::move(*request);
    }
    return Json::Read<ChatRequest>(text);
}

}  // namespace companion
