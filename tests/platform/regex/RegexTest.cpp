/*
 * Fixes the behaviour of the Regex wrapper: splitting, searching, letter case, errors and use from
 * several threads. The split cases are table-driven, each giving a pattern, a text and the
 * expected pieces. Offsets and lengths are in bytes of UTF-8 text, while matching works on whole
 * characters, so many subjects contain letters of more than one byte.
 */
#include "platform/regex/Regex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace companion {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The look-behind takes no characters itself, so a match is just the white space and the
// punctuation stays with the piece before it.
constexpr std::string_view kSentenceEnd = R"((?<=[\.!\?])\s+)";

// Copies the views that Split returns into strings, so that they can be compared with the expected
// vector.
std::vector<std::string> Pieces(const Regex& regex, std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view piece : regex.Split(text)) {
        out.emplace_back(piece);
    }
    return out;
}

struct SplitCase {
    std::string name;
    std::string pattern;
    std::string text;
    std::vector<std::string> pieces;
};

// GoogleTest finds this by its name and prints the case name on failure in place of the raw
// struct.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class RegexSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(RegexSplitTest, CutsAtEveryMatch) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(Pieces(Regex(c.pattern), c.text), c.pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Regex, RegexSplitTest,
    ::testing::Values(
        SplitCase{
            "SentenceEnds", std::string(kSentenceEnd), "One. Two! Three? Four", {"One.", "Two!", "Three?", "Four"}},
        // The look-behind keeps the punctuation with its sentence and leaves a stop inside a word alone.
        SplitCase{"StopWithoutSpace", std::string(kSentenceEnd), "3.14 is pi. Yes", {"3.14 is pi.", "Yes"}},
        SplitCase{"SpaceWithoutStop", std::string(kSentenceEnd), "no stop here at all", {"no stop here at all"}},
        SplitCase{"RunOfWhiteSpace", std::string(kSentenceEnd), "A.\r\n\t B", {"A.", "B"}},
        // Unicode white space: no-break space, ideographic space, line separator.
        SplitCase{"NoBreakSpace", std::string(kSentenceEnd), "A.\u00A0B", {"A.", "B"}},
        SplitCase{"IdeographicSpace", std::string(kSentenceEnd), "A!\u3000B", {"A!", "B"}},
        SplitCase{"LineSeparator", std::string(kSentenceEnd), "A?\u2028B", {"A?", "B"}},
        SplitCase{"TrailingWhiteSpace", std::string(kSentenceEnd), "A. ", {"A.", ""}},
        SplitCase{"Empty", std::string(kSentenceEnd), "", {""}},
        // Empty matches: .NET cuts between every character and keeps an empty piece at each end.
        SplitCase{"EmptyPattern", "", "añb", {"", "a", "ñ", "b", ""}},
        SplitCase{"EmptyAfterNonEmpty", "x*", "axb", {"", "a", "", "b", ""}}),
    [](const auto& info) { return info.param.name; });

TEST(RegexTest, SplitPiecesAreViewsIntoTheSubject) {
    const std::string text = "Hi. There";
    // The Regex is a temporary and gone after this line. The pieces stay usable because they point
    // into text.
    const auto pieces = Regex(kSentenceEnd).Split(text);
    ASSERT_EQ(pieces.size(), 2u);
    // "Hi." fills bytes 0 to 2 and the space is byte 3, so the second piece starts at byte 4.
    EXPECT_EQ(pieces[1].data(), text.data() + 4);
}

TEST(RegexTest, FindReportsByteOffsetsAndSeesTextBeforeTheStart) {
    const Regex regex(kSentenceEnd);
    EXPECT_EQ(regex.Find("Ça va. Oui"), (RegexMatch{7, 1}));  // "Ç" is two bytes
    // Starting right after the stop, the look-behind still sees it.
    EXPECT_EQ(regex.Find("A. B", 2), (RegexMatch{2, 1}));
    // The only white space is at byte 2, before the start. A start past the end, as in the next
    // check, gives no match and no error.
    EXPECT_FALSE(regex.Find("A. B", 3).has_value());
    EXPECT_FALSE(regex.Find("A. B", 99).has_value());
}

TEST(RegexTest, LetterCaseFollowsTheOption) {
    EXPECT_FALSE(Regex("as an ai").IsMatch("As An AI model"));
    EXPECT_TRUE(Regex("as an ai", RegexCase::Insensitive).IsMatch("As An AI model"));
    // Case folding is Unicode-aware, not ASCII only.
    EXPECT_TRUE(Regex("été", RegexCase::Insensitive).IsMatch("ÉTÉ"));
}

TEST(RegexTest, FindAllIsLeftToRightWithoutOverlap) {
    // The search goes on where the last match ended: 0 to 2, then 2 to 4, which leaves a single
    // "a" that cannot match.
    EXPECT_THAT(Regex("aa").FindAll("aaaaa"), ElementsAre(RegexMatch{0, 2}, RegexMatch{2, 2}));
    EXPECT_TRUE(Regex("z").FindAll("aaa").empty());
}

TEST(RegexTest, BadPatternAndBadTextGiveClearErrors) {
    try {
        Regex bad("(?<=a+)b");  // look-behind must have a bounded length
        FAIL() << "compiled";
    } catch (const RegexError& error) {
        EXPECT_THAT(error.what(), HasSubstr("(?<=a+)b"));
        EXPECT_THAT(error.what(), HasSubstr("offset"));
    }
    EXPECT_THROW(Regex("[unclosed"), RegexError);

    const Regex regex(kSentenceEnd);
    EXPECT_THROW(regex.Split("A. \xC3"), RegexError);  // truncated UTF-8
    EXPECT_THROW(regex.Find("añb", 2), RegexError);    // offset inside "ñ"
}

TEST(RegexTest, OneCompiledPatternServesManyThreads) {
    const Regex regex(kSentenceEnd);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so the counts need no lock.
    std::vector<std::size_t> counts(4, 0);
    for (std::size_t t = 0; t < counts.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                counts[t] += regex.Split("One. Two. Three.").size();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t count : counts) {
        // Three pieces times 200 rounds. The last stop has no white space after it and so adds no
        // empty piece.
        EXPECT_EQ(count, 600u);
    }
}

}  // namespace
}  // namespace companion
