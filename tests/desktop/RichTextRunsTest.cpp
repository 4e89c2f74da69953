/*
 * Shows how marked-up text is split into runs that carry the size and colour in force at their
 * place. Size and colour tags only change that state, while sprites and line breaks become runs of
 * their own. Malformed or unknown tags stay in the text.
 */
#include "desktop/RichTextRuns.h"

#include <gtest/gtest.h>

namespace companion::test {
namespace {

const Color kWhite{1, 1, 1, 1};

TEST(RichTextRunsTest, NotificationMarkupGivesSizedTextAndTheSprite) {
    const auto runs = RichTextRuns::Parse("Hold <size=80><sprite=15><size=46> while talking!", 40, kWhite);
    // The sizes are not closed: 80 holds for the sprite until 46 replaces it, and the default 40
    // covers only "Hold ".
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (RichTextRun{RichTextRunKind::Text, "Hold ", 40, kWhite, -1}));
    EXPECT_EQ(runs[1], (RichTextRun{RichTextRunKind::Sprite, "", 80, kWhite, 15}));
    EXPECT_EQ(runs[2], (RichTextRun{RichTextRunKind::Text, " while talking!", 46, kWhite, -1}));
}

TEST(RichTextRunsTest, ClosingTagsRestoreAndLinesBreak) {
    const auto runs = RichTextRuns::Parse("a<size=60><color=#FF000080>b</color></size>\nc", 30, kWhite);
    // The runs are "a", "b", the break and "c". Both tags are closed before the break, so "c" is
    // back at size 30 and white. The alpha digits 80 are hexadecimal, 128 of 255.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[1].text, "b");
    EXPECT_EQ(runs[1].size, 60);
    EXPECT_FLOAT_EQ(runs[1].color.r, 1.0f);
    EXPECT_NEAR(runs[1].color.a, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(runs[2].kind, RichTextRunKind::LineBreak);
    EXPECT_EQ(runs[3], (RichTextRun{RichTextRunKind::Text, "c", 30, kWhite, -1}));
}

TEST(RichTextRunsTest, ScaledSizesWithDecimalsAreSizes) {
    // The notification's pulse writes "<size=88>" scaled by 1.1.
    const auto runs = RichTextRuns::Parse("Hold <size=88.0><sprite=15><size=50.6> while", 46, kWhite);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (RichTextRun{RichTextRunKind::Text, "Hold ", 46, kWhite, -1}));
    EXPECT_EQ(runs[1], (RichTextRun{RichTextRunKind::Sprite, {}, 88.0f, kWhite, 15}));
    EXPECT_FLOAT_EQ(runs[2].size, 50.6f);
    EXPECT_EQ(runs[2].text, " while");
}

TEST(RichTextRunsTest, WhatIsNotMarkupStaysAsWritten) {
    // Malformed and unknown tags, a stray "<", and a closing tag with nothing open.
    for (const char* text : {"<size=-3>x", "<size=5em>x", "<size=5.>x", "<size=.5>x", "<size=1.2.3>x", "<sprite=>x",
                             "<color=red>x", "a < b", "<wave>x", "1<2"}) {
        const auto runs = RichTextRuns::Parse(text, 30, kWhite);
        // A single run means the rejected tag did not even split the text around it.
        ASSERT_EQ(runs.size(), 1u) << text;
        EXPECT_EQ(runs[0].text, text);
    }
    // Closing tags without an opening one vanish and leave the defaults alone, and the bold tags
    // vanish too, so only "x" remains.
    const auto runs = RichTextRuns::Parse("</size></color><b>x</b>", 30, kWhite);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (RichTextRun{RichTextRunKind::Text, "x", 30, kWhite, -1}));
}

}  // namespace
}  // namespace companion::test
