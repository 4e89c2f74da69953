/*
 * Checks how the backend's JSON answer becomes a ChatResponse with text, token counts and a
 * feeling. Reading tolerates absent and unknown members but is strict about letter case and value
 * types, and a wrong shape raises JsonError.
 */
#include "conversation/ChatResponse.h"

#include <gtest/gtest.h>

namespace companion {
namespace {

TEST(ChatResponseTest, ReadsTheBackendAnswer) {
    // The members id and model, and cached inside usage, have no field to go to and are skipped at
    // both levels.
    const auto response = Json::Read<ChatResponse>(
        R"({"id":"x","content":"Hello Ana!","usage":{"prompt_tokens":120,"completion_tokens":8,"total_tokens":128,)"
        R"("cached":0},"feeling":"The feeling is Happy.","model":"m"})");
    EXPECT_EQ(response.content, "Hello Ana!");
    EXPECT_EQ(response.usage.prompt_tokens, 120);
    EXPECT_EQ(response.usage.completion_tokens, 8);
    EXPECT_EQ(response.usage.total_tokens, 128);
    EXPECT_EQ(response.feeling, "The feeling is Happy.");
}

TEST(ChatResponseTest, MissingMembersReadAsEmptyTextAndZeroCounts) {
    const auto withoutUsage = Json::Read<ChatResponse>(R"({"content":"Hi","feeling":"Happy"})");
    EXPECT_EQ(withoutUsage.usage.prompt_tokens, 0);
    EXPECT_EQ(withoutUsage.usage.completion_tokens, 0);
    EXPECT_EQ(withoutUsage.usage.total_tokens, 0);

    const auto withoutFeeling = Json::Read<ChatResponse>(R"({"content":"Hi","usage":{"total_tokens":3}})");
    EXPECT_EQ(withoutFeeling.feeling, "");
    EXPECT_EQ(withoutFeeling.usage.total_tokens, 3);

    const auto empty = Json::Read<ChatResponse>("{}");
    EXPECT_EQ(empty.content, "");
    EXPECT_EQ(empty.feeling, "");
}

TEST(ChatResponseTest, MembersMatchByExactName) {
    // The keys differ from the fields only in letter case; a match that ignored case would give 3
    // total tokens instead of 0.
    const auto response = Json::Read<ChatResponse>(R"({"Content":"Hi","USAGE":{"total_tokens":3},"Feeling":"Happy"})");
    EXPECT_EQ(response.content, "");
    EXPECT_EQ(response.usage.total_tokens, 0);
    EXPECT_EQ(response.feeling, "");
}

TEST(ChatResponseTest, WrongShapesAreErrors) {
    // Three failures end in the same exception: a list where text belongs, a count given as the
    // string "3", which is not converted, and a body that is not JSON at all.
    EXPECT_THROW(Json::Read<ChatResponse>(R"({"content":["Hi"]})"), JsonError);
    EXPECT_THROW(Json::Read<ChatResponse>(R"({"usage":{"total_tokens":"3"}})"), JsonError);
    EXPECT_THROW(Json::Read<ChatResponse>("<html>Bad gateway</html>"), JsonError);
}

TEST(ChatResponseTest, WritesInFieldOrder) {
    ChatResponse response;
    response.content = "c";
    // Filled by position: prompt, completion, total.
    response.usage = {1, 2, 3};
    response.feeling = "f";
    EXPECT_EQ(Json::Write(response),
              R"({"content":"c","usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3},"feeling":"f"})");
}

}  // namespace
}  // namespace companion
