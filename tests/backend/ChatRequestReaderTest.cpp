// ChatRequestReader: the one-pass read gives exactly what Json::Read gives, answer or error, and
// takes the app's own requests without falling back.

#include "backend/ChatRequestReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/JsonError.h"
#include "tests/backend/AppChatRequest.h"

namespace companion::testing {
namespace {

// The record as text, or the error it gave.
std::string Outcome(std::string_view text, bool reference) {
    try {
        return "read " + Json::Write(reference ? Json::Read<ChatRequest>(text) : ChatRequestReader::Read(text));
    } catch (const JsonError& error) {
        return std::string("error ") + error.what();
    }
}

TEST(ChatRequestReaderTest, TakesTheAppsRequestsInOnePass) {
    for (const auto language : {Languages::English, Languages::Română, Languages::Español}) {
        auto request = MakeAppChatRequest({.language = language, .question = "¿Qué tal? \"quoted\" \\ \n"});
        request.quotedName = "Einstein";
        const std::string text = Json::Write(request);
        const auto read = ChatRequestReader::TryRead(text);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(Json::Write(*read), text);
    }
}

TEST(ChatRequestReaderTest, GivesWhatJsonReadGivesForAnyText) {
    const std::vector<std::string> texts{
        R"({"chatMessages":[{"content":"hi","role":"user"}],"FeelingsChats":[],"stop":["Ana:"],"quotedName":"None"})",
        R"({"quotedName":"x","stop":[],"chatMessages":[{"role":"system","content":"a"},{"content":"b"}]})",
        // Unknown members of any shape are skipped, at the top and inside messages.
        R"({"extra":{"a":[1,{"b":null}],"c":"d"},"chatMessages":[{"content":"x","more":[[]],"n":1.5}],"x":true,"x":2})",
        // null reads like a missing member.
        R"({"chatMessages":null,"stop":null,"quotedName":null,"FeelingsChats":[{"content":null,"role":"user"}]})",
        R"({})",
        " { } ",
        R"({"chatMessages":[]})",
        // Escapes and non-ASCII text.
        R"({"chatMessages":[{"content":"\u00e9\ud83d\ude00\n\"\\\/","role":"user"}]})",
        R"({"chatMessages":[{"content":"a\u0000b","role":"user"}]})",
        // What the plain shape leaves to Json::Read: errors, duplicates, other types.
        R"({"quotedName":"a","quotedName":"b"})",
        R"({"chatMessages":[{"content":"a","content":"b"}]})",
        R"({"chatMessages":[null]})",
        R"({"chatMessages":[["x"]]})",
        R"({"chatMessages":[{"content":5}]})",
        R"({"chatMessages":{}})",
        R"({"stop":[1]})",
        R"({"stop":"Ana:"})",
        R"({"quotedName":["x"]})",
        R"({"stop":[null]})",
        R"([])",
        "null",
        "\"text\"",
        "5",
        "",
        R"({"chatMessages":[)",
        R"({"a":1} x)",
        R"({"a":1}{})",
        "{\"content\":\"\xff\"}",
        R"({"s":"\ud800"})",
        "{/*c*/}",
        R"({"chatMessages":[{"content":"a"}],})",
        "{\"chatMessages\":[{\"content\":\"a\x01"
        "b\"}]}",
        // What the fast path refuses and the reference may take: huge numbers, deep nesting.
        R"({"x":1e400,"chatMessages":[]})",
        R"({"x":123456789012345678901234567890,"chatMessages":[]})",
        "{\"x\":" + std::string(2000, '[') + std::string(2000, ']') + ",\"chatMessages\":[]}",
    };
    constexpr std::size_t plainShapes = 9;  // the texts before the comment on what is left to Json::Read
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(Outcome(texts[i], false), Outcome(texts[i], true)) << texts[i];
        EXPECT_EQ(ChatRequestReader::TryRead(texts[i]).has_value(), i < plainShapes) << texts[i];
    }
}

}  // namespace
}  // namespace companion::testing
