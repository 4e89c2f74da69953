/*
 * Pins the role numbers 0 to 2 and the lower-case text each role has on the wire, and that a
 * number on either side of that range gives an empty text.
 */
#include "conversation/CharRoles.h"

#include <gtest/gtest.h>

namespace companion {
namespace {

TEST(CharRolesTest, WireNamesAreTheLowerCaseValueNames) {
    EXPECT_EQ(static_cast<int>(CharRoles::system), 0);
    EXPECT_EQ(static_cast<int>(CharRoles::user), 1);
    EXPECT_EQ(static_cast<int>(CharRoles::assistant), 2);
    EXPECT_EQ(CharRolesName(CharRoles::system), "system");
    EXPECT_EQ(CharRolesName(CharRoles::user), "user");
    EXPECT_EQ(CharRolesName(CharRoles::assistant), "assistant");
    EXPECT_EQ(CharRolesName(static_cast<CharRoles>(3)), "");
    EXPECT_EQ(CharRolesName(static_cast<CharRoles>(-1)), "");
}

}  // namespace
}  // namespace companion
