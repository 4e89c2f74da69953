/*
 * Checks that broken UTF-8 is replaced piece by piece while valid text passes unchanged, both for
 * a whole string and when appending to one.
 */
#include "platform/text/ValidUtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace companion {
namespace {

// A std::string, so that the expected texts can be joined with +.
const std::string R(ReplacementCharacter);

TEST(ValidUtf8Test, WellFormedTextPassesAndEachMaximalInvalidSubpartBecomesOneReplacement) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    // A cut-off but so far valid start counts as one piece: E2 82 before "A" gives one
    // replacement. In ED A0 80 the second byte may not follow ED, so each byte stands alone and
    // gives three. The length 7 in the second case takes in the literal's closing zero byte.
    const Case cases[] = {
        {"empty", "", ""},
        {"ascii and controls", std::string("Ana\x1b\x7f\t", 7), std::string("Ana\x1b\x7f\t", 7)},
        {"two to four bytes", "\xC8\x99\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
         "\xC8\x99\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {"a lone byte that starts nothing",
         "A\xFF"
         "B",
         "A" + R + "B"},
        {"a lone continuation byte", "\x80", R},
        {"a sequence cut short at the end", "Ana\xC3", "Ana" + R},
        {"a sequence cut short by another character",
         "\xE2\x82"
         "A",
         R + "A"},
        {"an overlong form", "\xC0\xAF", R + R},
        {"a surrogate", "\xED\xA0\x80", R + R + R},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"Latin-1 bytes",
         "Jos\xE9 Mar\xED"
         "a",
         "Jos" + R + " Mar" + R + "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValidUtf8(c.input), c.expected);
    }
}

TEST(ValidUtf8Test, AppendingLeavesWhatTheTextHeldAlone) {
    std::string text = "Ana";
    AppendValidUtf8(text,
                    "\xFF"
                    "b");
    AppendValidUtf8(text, "\xC8\x99");
    EXPECT_EQ(text, "Ana" + R + "b\xC8\x99");
}

}  // namespace
}  // namespace companion
