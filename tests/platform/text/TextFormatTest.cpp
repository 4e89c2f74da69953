/*
 * Holds TextFormat to .NET composite formatting: item indexes, alignment, item formats, doubled
 * braces and the default text of numbers, dates and booleans. Tables of inputs and expected texts
 * cover the accepted forms, and further tests require a FormatError for broken syntax and for item
 * formats that do not suit the argument. The last test ties Escape to Format, because text escaped
 * by one has to come out of the other unchanged.
 */
#include "platform/text/TextFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/text/FormatError.h"

namespace companion {
namespace {

TEST(TextFormatTest, FormatsLikeDotNet) {
    struct FormatCase {
        const char* format;
        const char* expected;
    };
    // Doubled braces are read in pairs from the left, so "{{{0}}}" is a literal brace, the item
    // {0} and another literal brace. A positive alignment pads on the left and a negative one on
    // the right, and text that is already wider is never cut: "Ana" stays whole in a width of 2.
    // With both parts, as in "{3,6:F1}", the item format is applied first and its result "2.5" is
    // then padded to six.
    const FormatCase cases[] = {{"", ""},
                                {"plain text", "plain text"},
                                {"{0}", "Ana"},
                                {"Hi {0}, {0}!", "Hi Ana, Ana!"},
                                {"{1}{2}", "42-7"},
                                {"{{0}}", "{0}"},
                                {"{{{0}}}", "{Ana}"},
                                {"}}{{", "}{"},
                                {"{0,5}|", "  Ana|"},
                                {"{0,-5}|", "Ana  |"},
                                {"{0,2}", "Ana"},
                                {"{0, 5}", "  Ana"},
                                {"{0 ,5 }", "  Ana"},
                                {"{0 }", "Ana"},
                                // Alignment counts UTF-16 units: "ăî€" is three units in eight bytes.
                                {"{6,5}|", "  ăî€|"},
                                // Strings ignore an item format, as in .NET.
                                {"{0:X8}", "Ana"},
                                {"{0:}", "Ana"},
                                {"{1:D5}", "00042"},
                                {"{2:D3}", "-007"},
                                {"{1:X}", "2A"},
                                {"{1:x4}", "002a"},
                                {"{2:X}", "FFFFFFF9"},
                                {"{1:F}", "42.00"},
                                {"{1:N0}", "42"},
                                {"{3}", "2.5"},
                                {"{3:F3}", "2.500"},
                                {"{3,6:F1}|", "   2.5|"},
                                {"{5}", "True"},
                                // A date with no item format takes the app's pattern; a custom pattern is honoured.
                                {"Current date:{4}", "Current date:5/3/2024 09:07"},
                                {"{4:dd.MM.yy}", "05.03.24"}};
    // Arguments shared by every case: {0} text, {1} integer, {2} negative integer, {3} double,
    // {4} date, {5} bool, {6} non-ASCII text.
    const DateTime date{2024, 3, 5, 9, 7, 0};
    // Every case gets the full argument list, which also shows that arguments the format does not
    // mention are ignored.
    for (const auto& c : cases) {
        EXPECT_EQ(TextFormat::Format(c.format, "Ana", 42, -7, 2.5, date, true, "ăî€"), c.expected) << c.format;
    }
}

TEST(TextFormatTest, NumbersFollowDotNetDefaults) {
    struct NumberCase {
        // Holds the finished text because each row formats an argument of a different type, which
        // a shared loop could not pass on.
        std::string actual;
        const char* expected;
    };
    // Plain doubles switch to an exponent at both ends of the range: 1e14 is still written in
    // digits but 1e15 gives "1E+15", and 0.0001 stays while 0.00001 gives "1E-05". Negative zero
    // keeps its sign. Hex digits follow the width of the argument's type, so -1 gives four digits
    // as int16_t and sixteen as int64_t. The 64-bit limits would lose digits if integers went
    // through double.
    const NumberCase cases[] = {
        {TextFormat::Format("{0}", 0.1), "0.1"},
        {TextFormat::Format("{0}", 1.0), "1"},
        {TextFormat::Format("{0}", -0.0), "-0"},
        {TextFormat::Format("{0}", 123456.789), "123456.789"},
        {TextFormat::Format("{0}", 1e14), "100000000000000"},
        {TextFormat::Format("{0}", 1e15), "1E+15"},
        {TextFormat::Format("{0}", 0.0001), "0.0001"},
        {TextFormat::Format("{0}", 0.00001), "1E-05"},
        {TextFormat::Format("{0}", 1.5e-300), "1.5E-300"},
        {TextFormat::Format("{0}", 0.7f), "0.7"},
        {TextFormat::Format("{0}", std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {TextFormat::Format("{0}", -std::numeric_limits<double>::infinity()), "-Infinity"},
        {TextFormat::Format("{0:N2}", 1234567.891), "1,234,567.89"},
        {TextFormat::Format("{0:N2}", -1234.5), "-1,234.50"},
        {TextFormat::Format("{0:N0}", 999), "999"},
        {TextFormat::Format("{0:N1}", 1000), "1,000.0"},
        {TextFormat::Format("{0}", std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {TextFormat::Format("{0}", std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {TextFormat::Format("{0:X}", std::int64_t{-1}), "FFFFFFFFFFFFFFFF"},
        {TextFormat::Format("{0:X}", std::int16_t{-1}), "FFFF"},
        {TextFormat::Format("{0}", 'x'), "x"},
        {TextFormat::Format("{0}", false), "False"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(TextFormatTest, InvalidFormatStringsThrowWithTheOffset) {
    struct InvalidCase {
        const char* format;
        const char* messagePart;
    };
    // Offsets count from zero and point at the offending brace, not at the place where parsing
    // gave up: "a {0" reports 2, its opening brace, although the text ends at 4. In "{0}}" the
    // item closes at 2, which leaves the brace at 3 unmatched. Spaces are refused before the
    // index, while the accepted cases above allow them after it.
    const InvalidCase cases[] = {
        {"{", "offset 0: format item is not closed"},
        {"a {0", "offset 2: format item is not closed"},
        {"{0,5", "format item is not closed"},
        {"{0:F2", "format item is not closed"},
        {"abc }", "offset 4: '}' without a matching '{'"},
        {"{0}}", "offset 3: '}' without a matching '{'"},
        {"{}", "index must be a number"},
        {"{ 0}", "index must be a number"},
        {"{a}", "index must be a number"},
        {"{-1}", "index must be a number"},
        {"{1}", "index 1 has no argument (1 given)"},
        {"{0,}", "alignment must be a number"},
        {"{0,-}", "alignment must be a number"},
        {"{0,x}", "alignment must be a number"},
        {"{0x}", "must end with '}'"},
        {"{0,5x}", "must end with '}'"},
        {"{0:a{b}", "'{' inside a format item's format"},
        {"{1000000}", "index is too large"},
        {"{0,1000000}", "alignment is too large"},
    };
    for (const auto& c : cases) {
        try {
            // The single argument makes index 0 valid, so the cases that use it can fail only on
            // their syntax, and "{1}" is the first index out of range.
            TextFormat::Format(c.format, "x");
            ADD_FAILURE() << "no error for " << c.format;
        } catch (const FormatError& error) {
            // Only a part of the message is compared, so that a row can leave out the offset where
            // it does not matter.
            EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos)
                << c.format << " gave: " << error.what();
        }
    }
}

// Whether an item format is accepted depends on the argument's type: D and X work for integers in
// the tests above but must throw for 2.5. F takes a precision, yet not 100 or a letter.
TEST(TextFormatTest, UnsupportedItemFormatsAreRejectedNotMisformatted) {
    EXPECT_THROW(TextFormat::Format("{0:C}", 5), FormatError);
    EXPECT_THROW(TextFormat::Format("{0:#,##0}", 5), FormatError);
    EXPECT_THROW(TextFormat::Format("{0:D2}", 2.5), FormatError);
    EXPECT_THROW(TextFormat::Format("{0:X}", 2.5), FormatError);
    EXPECT_THROW(TextFormat::Format("{0:F100}", 2.5), FormatError);
    EXPECT_THROW(TextFormat::Format("{0:Fx}", 2), FormatError);
    EXPECT_THROW(TextFormat::Format("{0:d}", DateTime{}), FormatError);
}

TEST(TextFormatTest, NoArgumentsStillValidatesAndUnescapes) {
    EXPECT_EQ(TextFormat::Format("{{x}}"), "{x}");
    // A default string_view has a null data pointer and must be handled like an empty format.
    EXPECT_EQ(TextFormat::Format(std::string_view()), "");
    EXPECT_THROW(TextFormat::Format("{0}"), FormatError);
}

TEST(TextFormatTest, EscapedTextReadsLiterallyInsideAFormatString) {
    // A user's name with braces, inserted format-safe, must survive formatting unchanged.
    const std::string name = "{0} }{ {{x";
    // Unescaped, the "{0}" in the name would be replaced by "today" and the stray braces would
    // throw. For the name to come back intact its braces have to reach Format doubled, for example
    // "{0}" as "{{0}}".
    const std::string format = "Name:" + TextFormat::Escape(name) + " Date:{0}";
    EXPECT_EQ(TextFormat::Format(format, "today"), "Name:{0} }{ {{x Date:today");
}

}  // namespace
}  // namespace companion
