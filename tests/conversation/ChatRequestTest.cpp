/*
 * Pins the JSON body of a chat request: four members in field order, written even when empty. The
 * tests fill a ChatRequest by hand and compare the exact text from Json::Write, or read that text
 * back with Json::Read and compare the fields.
 */
#include "conversation/ChatRequest.h"

#include <gtest/gtest.h>

#include <string>

#include "conversation/CharRoles.h"

namespace companion {
namespace {

// ChatMessage holds the role as text, so the enumerator is turned into its wire name here.
ChatMessage Message(std::string content, CharRoles role) {
    return ChatMessage{std::move(content), std::string(CharRolesName(role))};
}

TEST(ChatRequestTest, EmptyHistoryRequestCarriesAllFourMembers) {
    ChatRequest request;
    request.chatMessages = {Message("You are Max. Current date:5/3/2024 09:07", CharRoles::system),
                            Message("Ana: hi. ", CharRoles::user)};
    request.FeelingsChats = {Message("Pick a feeling.", CharRoles::system),
                             Message("Which of: Happy, Upset. hi", CharRoles::user)};
    request.stop = {"Ana:"};
    request.quotedName = "None";
    // The whole text is compared, so a changed member order or any added white space fails the
    // test.
    EXPECT_EQ(Json::Write(request),
              R"({"chatMessages":[{"content":"You are Max. Current date:5/3/2024 09:07","role":"system"},)"
              R"({"content":"Ana: hi. ","role":"user"}],)"
              R"("FeelingsChats":[{"content":"Pick a feeling.","role":"system"},)"
              R"({"content":"Which of: Happy, Upset. hi","role":"user"}],)"
              R"("stop":["Ana:"],"quotedName":"None"})");
}

TEST(ChatRequestTest, EmptyListsAndTextsAreStillWritten) {
    EXPECT_EQ(Json::Write(ChatRequest{}), R"({"chatMessages":[],"FeelingsChats":[],"stop":[],"quotedName":""})");
}

TEST(ChatRequestTest, ReadsBackWhatItWrites) {
    ChatRequest request;
    request.chatMessages = {Message("Ana: ce faci? ", CharRoles::user), Message("Bine!", CharRoles::assistant)};
    request.FeelingsChats = {Message("s", CharRoles::system)};
    request.stop = {"Ana:"};
    request.quotedName = "Einstein";
    const ChatRequest back = Json::Read<ChatRequest>(Json::Write(request));
    // A wrong count has to end the test here, because the indexed reads below would otherwise go
    // past the end of the list.
    ASSERT_EQ(back.chatMessages.size(), 2u);
    EXPECT_EQ(back.chatMessages[0].content, "Ana: ce faci? ");
    EXPECT_EQ(back.chatMessages[1].role, "assistant");
    ASSERT_EQ(back.FeelingsChats.size(), 1u);
    EXPECT_EQ(back.stop, request.stop);
    EXPECT_EQ(back.quotedName, "Einstein");
}

}  // namespace
}  // namespace companion
