/*
 * Checks the fixed line lists that the companion speaks from, for four purposes in three
 * languages. Purposes() ties each lookup function to its lists and their expected sizes, and three
 * of the four tests walk that table, so a purpose added there is covered by them at once. Those
 * three check the content of the lists, the choice of a list by language name, and the spread of
 * the picks. The remaining test pins single lines by index and exact text.
 */
#include "scripted/ScriptedLines.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace companion {
namespace {

using Lines = std::vector<std::string>;
using Lookup = std::function<std::string(const std::optional<std::string>&)>;

// Holds references, not copies: the language test compares the address of the list that ListFor
// returns with the addresses of these members, and a copied vector would never match.
struct Purpose {
    const char* name;
    Lookup lookup;
    const Lines& english;
    const Lines& spanish;
    const Lines& romanian;
    std::size_t englishCount, spanishCount, romanianCount;
};

// The table is built on the first call and then shared by the tests. Building it inside the
// function keeps it clear of the undefined order in which globals of different source files are
// initialised.
const std::vector<Purpose>& Purposes() {
    static const std::vector<Purpose> purposes{
        {"nice to meet you", ScriptedLines::GetNiceToMeetYouLine, ScriptedLines::niceToMeetYouLines,
         ScriptedLines::niceToMeetYouLines_Es, ScriptedLines::niceToMeetYouLines_Ro, 6, 6, 5},
        {"greetings", ScriptedLines::GetGreetingsLine, ScriptedLines::greetingsLines, ScriptedLines::greetingsLines_Es,
         ScriptedLines::greetingsLines_Ro, 20, 19, 14},
        {"are you still there", ScriptedLines::GetAreYouStilThere, ScriptedLines::areYouStilThereLines,
         ScriptedLines::areYouStilThereLines_Es, ScriptedLines::areYouStilThereLines_Ro, 23, 23, 18},
        {"long pause", ScriptedLines::GetLongPauseLine, ScriptedLines::longPauseLines, ScriptedLines::longPauseLines_Es,
         ScriptedLines::longPauseLines_Ro, 13, 13, 11},
    };
    return purposes;
}

// Strict UTF-8: no stray continuation bytes, overlong forms or cut sequences.
bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the sequence length. For "é", stored as C3 A9, 0xC3
        // >> 5 is 6, so the length is 2. A continuation byte such as 0xA9 matches none of the
        // patterns and gets 0.
        const std::size_t length = byte < 0x80           ? 1
                                   : (byte >> 5) == 0x6  ? 2
                                   : (byte >> 4) == 0xE  ? 3
                                   : (byte >> 3) == 0x1E ? 4
                                                         : 0;
        // The size check has to come before the loop below, which would otherwise read past the
        // end of a cut sequence. Lead bytes 0xC0 and 0xC1 are refused because they could only
        // encode values under 0x80, which fit in one byte.
        if (length == 0 || i + length > text.size() || (length == 2 && byte < 0xC2)) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        i += length;
    }
    return true;
}

TEST(ScriptedLinesTest, EveryListHasItsLinesOnceEachAsWrittenAndOnlyOneKeepsATrailingSpace) {
    // Collected over all the lists, so the comparison after the loops also fails when a second
    // line anywhere gains a space at either end.
    std::vector<std::string> padded;
    for (const Purpose& purpose : Purposes()) {
        SCOPED_TRACE(purpose.name);
        EXPECT_EQ(purpose.english.size(), purpose.englishCount);
        EXPECT_EQ(purpose.spanish.size(), purpose.spanishCount);
        EXPECT_EQ(purpose.romanian.size(), purpose.romanianCount);
        for (const Lines* list : {&purpose.english, &purpose.spanish, &purpose.romanian}) {
            // A set drops duplicates, so its size falls below the list's as soon as one line is
            // repeated.
            EXPECT_EQ(std::set<std::string>(list->begin(), list->end()).size(), list->size()) << "a line twice";
            for (const std::string& line : *list) {
                EXPECT_FALSE(line.empty());
                EXPECT_TRUE(IsUtf8(line)) << line;
                // 0xC2 leads the characters U+0080 to U+00BF, which include the no-break space and
                // also "¡" and "¿". Accented letters are not affected: "á" is C3 A1 and "ă" is C4
                // 83.
                EXPECT_EQ(line.find('\xC2'), std::string::npos) << "no no-break or other Latin-1 punctuation: " << line;
                if (line.front() == ' ' || line.back() == ' ') padded.push_back(line);
            }
        }
    }
    EXPECT_EQ(padded, Lines{"Hi there, I'm looking forward to getting to know you better. "});
    EXPECT_EQ(ScriptedLines::niceToMeetYouLines[2], "Hi there, I'm looking forward to getting to know you better. ");
}

// The comparison is byte for byte, so a line without its accents ("Ma bucur sa te vad!") or with
// unusual wording ("Let's catch!") is expected exactly as it stands, and tidying it fails here.
// The indexes pin the order too; the three Spanish ones are the last entries of their lists.
TEST(ScriptedLinesTest, LinesKeepTheirAccentsAndTheirOwnSpelling) {
    EXPECT_EQ(ScriptedLines::niceToMeetYouLines_Ro[0], "Bună! Mă bucur să te cunosc.");
    EXPECT_EQ(ScriptedLines::niceToMeetYouLines_Es[5], "Hola! Es un placer conocer a alguien tan encantador como tú.");
    EXPECT_EQ(ScriptedLines::greetingsLines[9], "Yellow, let's have some fun!");
    EXPECT_EQ(ScriptedLines::greetingsLines_Ro[11], "Ma bucur sa te vad!");
    EXPECT_EQ(ScriptedLines::areYouStilThereLines_Ro[1],
              "Mi-e dor să vorbesc cu tine. Hai să ne continuăm conversația?");
    EXPECT_EQ(ScriptedLines::areYouStilThereLines_Es[22],
              "Estoy tan emocionada de escuchar lo que tienes que decir a continuación");
    EXPECT_EQ(ScriptedLines::longPauseLines[8], "It feels like it's been forever since we spoke. Let's catch!");
    EXPECT_EQ(ScriptedLines::longPauseLines_Ro[5], "încă mă gândesc des la tine.");
    EXPECT_EQ(ScriptedLines::longPauseLines_Es[12],
              "Volvamos a ponernos en contacto. He estado pensando mucho en ti últimamente");
}

// Only the exact names "Español" and "Română" leave English. A lower-case first letter, a trailing
// space, a missing accent, an empty string and no value all fall back to it.
TEST(ScriptedLinesTest, TheLanguageNamesPickTheirListsAndAnythingElseIsEnglish) {
    struct Case {
        std::optional<std::string> language;
        int expected;  // 0 English, 1 Spanish, 2 Romanian
    };
    const std::vector<Case> cases{
        {"English", 0}, {"", 0},         {std::nullopt, 0}, {"Romana", 0},
        {"español", 0}, {"Español ", 0}, {"Español", 1},    {"Română", 2},
    };
    for (const Purpose& purpose : Purposes()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(purpose.name) + " / " + c.language.value_or("(none)"));
            // The order must follow the numbering of Case::expected, which indexes this array.
            const Lines* lists[] = {&purpose.english, &purpose.spanish, &purpose.romanian};
            EXPECT_EQ(&ScriptedLines::ListFor(c.language, purpose.english, purpose.spanish, purpose.romanian),
                      lists[c.expected]);
            const std::string line = purpose.lookup(c.language);
            const Lines& expected = *lists[c.expected];
            // A lookup may return any line of its list, so only membership can be checked here.
            EXPECT_NE(std::find(expected.begin(), expected.end(), line), expected.end()) << line;
        }
    }
}

// The longest list has 23 lines. If picks are even, the chance that 3000 of them miss a given line
// is (22/23)^3000, far too small to make the test flaky.
TEST(ScriptedLinesTest, ManyPicksReturnEveryLineAndTheSameLineMayComeTwiceInARow) {
    for (const Purpose& purpose : Purposes()) {
        for (const char* language : {"English", "Español", "Română"}) {
            SCOPED_TRACE(std::string(purpose.name) + " / " + language);
            const Lines& list =
                ScriptedLines::ListFor(std::string(language), purpose.english, purpose.spanish, purpose.romanian);
            std::set<std::string> seen;
            bool twiceInARow = false;
            // Starts empty, and no scripted line is empty, so the first pick cannot count as a
            // repeat.
            std::string previous;
            for (int i = 0; i < 3000; ++i) {
                std::string line = purpose.lookup(std::string(language));
                twiceInARow = twiceInARow || line == previous;
                seen.insert(line);
                // Moving comes last because the comparison and the insert above still need the
                // text.
                previous = std::move(line);
            }
            EXPECT_EQ(seen, std::set<std::string>(list.begin(), list.end()));
            EXPECT_TRUE(twiceInARow);
        }
    }
}

}  // namespace
}  // namespace companion
