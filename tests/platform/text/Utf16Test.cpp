#include "platform/text/Utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace companion {
namespace {

TEST(Utf16Test, CountsCodeUnits) {
    struct LengthCase {
        std::string text;
        std::size_t units;
    };
    const LengthCase cases[] = {
        {"", 0},
        {"Ana", 3},
        {std::string("a\0b", 3), 3},
        {"ăîșț", 4},                 // two-byte sequences
        {"€漢", 2},                  // three-byte sequences
        {"\xEF\xBF\xBF", 1},         // U+FFFF, the last BMP code point
        {"😀", 2},                    // astral: a surrogate pair
        {"a😀b\xF4\x8F\xBF\xBF", 6},  // U+10FFFF counts 2 as well
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16Length(c.text), c.units) << c.text;
    }
}

TEST(Utf16Test, InvalidBytesCountOneUnitPerMaximalSubpart) {
    // Each case counts as the string a replacing decoder yields, one U+FFFD per maximal subpart.
    struct InvalidCase {
        std::string bytes;
        std::size_t units;
        const char* why;
    };
    const InvalidCase cases[] = {
        {"\xFF", 1, "byte that never occurs"},
        {"\x80\x80", 2, "lone continuation bytes"},
        {"\xC0\xAF", 2, "overlong two-byte lead"},
        {"\xE0\x80\xAF", 3, "overlong three-byte form"},
        {"\xED\xA0\x80", 3, "encoded surrogate"},
        {"\xF4\x90\x80\x80", 4, "beyond U+10FFFF"},
        {"\xE2\x82", 1, "truncated at the end"},
        {"\xE2\x82"
         "a",
         2, "truncated before ASCII"},
        {"\xF0\x9F\x98"
         "\xF0\x9F\x98\x80",
         3, "truncated astral then a valid one"},
        {"a\xC3", 2, "lead byte at the end"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16Length(c.bytes), c.units) << c.why;
    }
}

}  // namespace
}  // namespace companion
