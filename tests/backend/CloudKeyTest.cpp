// CloudKey: a key is the raw path segment percent-decoded once; nothing in it is special.

#include "backend/CloudKey.h"

#include <gtest/gtest.h>

namespace companion {
namespace {

// Passes request targets to CloudKey::FromTarget and checks the key and the problem it reports.
// The query is cut off before decoding, so "k?country=x" gives "k" while "%3Fq" gives "?q". Dot
// segments, plus signs and broken escapes stay as they are.
TEST(CloudKeyTest, DecodesTheTargetOnceAndKeepsEverythingElse) {
    // The last key is built with an explicit length, because a plain literal would end at the NUL
    // and compare as empty.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/cloud/items/_playerBotConfiguration", "_playerBotConfiguration"},
        {"/cloud/items/a%2Fb", "a/b"},
        {"/cloud/items/a%2fb", "a/b"},
        {"/cloud/items/%252F", "%2F"},
        {"/cloud/items/..%2F..%2Fetc%2Fpasswd", "../../etc/passwd"},
        {"/cloud/items/a/../b", "a/../b"},
        {"/cloud/items/%E2%82%AC%20x", "\xE2\x82\xAC x"},
        {"/cloud/items/a+b", "a+b"},
        {"/cloud/items/%zz%4", "%zz%4"},
        {"/cloud/items/50%", "50%"},
        {"/cloud/items/k?country=x", "k"},
        {"/cloud/items/%3Fq", "?q"},
        {"/cloud/items/%00", std::string(1, '\0')},
    };
    for (const auto& [target, key] : cases) {
        const auto parsed = CloudKey::FromTarget(target);
        EXPECT_EQ(parsed.key, key) << target;
        EXPECT_EQ(parsed.problem, CloudKey::Problem::None) << target;
    }
}

// A key may have 1 to 256 bytes; a query alone does not make one.
TEST(CloudKeyTest, EmptyAndOverlongKeysAreProblems) {
    EXPECT_EQ(CloudKey::FromTarget("/cloud/items/").problem, CloudKey::Problem::Empty);
    EXPECT_EQ(CloudKey::FromTarget("/cloud/items/?x").problem, CloudKey::Problem::Empty);
    EXPECT_EQ(CloudKey::FromTarget("/cloud/items/" + std::string(256, 'k')).problem, CloudKey::Problem::None);
    EXPECT_EQ(CloudKey::FromTarget("/cloud/items/" + std::string(257, 'k')).problem, CloudKey::Problem::TooLong);
    // The limit is on the decoded key: 86 escapes are 86 bytes.
    std::string escaped;
    // The escapes take 258 characters, more than 256, so a limit on the raw text would refuse this
    // key.
    for (int i = 0; i < 86; ++i) {
        escaped += "%41";
    }
    EXPECT_EQ(CloudKey::FromTarget("/cloud/items/" + escaped).key, std::string(86, 'A'));
}

}  // namespace
}  // namespace companion
