#include "platform/text/Trim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/Utf8Decoder.h"

namespace companion {
namespace {

TEST(TrimTest, TrimsUnicodeWhiteSpaceAtBothEnds) {
    struct TrimCase {
        std::string text;
        std::string expected;
    };
    const TrimCase cases[] = {
        {"", ""},
        {"hello", "hello"},
        {"  hello world  ", "hello world"},
        {"\t\n\v\f\r hi \r\n", "hi"},
        {"\xC2\xA0hi\xC2\xA0", "hi"},                                  // U+00A0 no-break space
        {"\xC2\x85hi", "hi"},                                          // U+0085 next line
        {"\xE1\x9A\x80hi", "hi"},                                      // U+1680 ogham space mark
        {"\xE2\x80\x80\xE2\x80\x8Ahi\xE2\x80\x85", "hi"},              // U+2000, U+200A, U+2005
        {"hi\xE2\x80\xA8\xE2\x80\xA9", "hi"},                          // U+2028, U+2029
        {"\xE2\x80\xAFhi\xE2\x81\x9F", "hi"},                          // U+202F, U+205F
        {"\xE3\x80\x80hi\xE3\x80\x80", "hi"},                          // U+3000 ideographic space
        {" \xC2\xA0 \xE3\x80\x80 ", ""},                               // nothing but white space
        {" a \xC2\xA0 b ", "a \xC2\xA0 b"},                            // inner white space stays
        {"\xE2\x80\x8Bhi\xE2\x80\x8B", "\xE2\x80\x8Bhi\xE2\x80\x8B"},  // U+200B is not white space
        {"\xE1\xA0\x8Ehi", "\xE1\xA0\x8Ehi"},                          // nor U+180E, since Unicode 6.3
        {" \xFF hi \xE2\x80 ", "\xFF hi \xE2\x80"},                    // invalid bytes stop the trim and stay
        {" \xE2\x80", "\xE2\x80"},                                     // a truncated space is not a space
        {" ăîș ", "ăîș"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimUnicode(c.text), c.expected) << c.text;
    }
}

TEST(TrimTest, ViewPointsIntoTheOriginal) {
    const std::string text = "\xC2\xA0 word \xE3\x80\x80";
    const std::string_view view = TrimUnicodeView(text);
    EXPECT_EQ(view, "word");
    EXPECT_EQ(view.data(), text.data() + 3);
}

// The trim walks backwards from the end; a plain forward pass over every unit is the oracle, run
// over every short string of bytes that matter to UTF-8 (spaces, leads, continuations, invalid).
std::string_view ForwardTrim(std::string_view text) {
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        const auto step = Utf8Decoder::Next(text, offset);
        if (step.codePoint == Utf8Decoder::Invalid || !IsUnicodeWhiteSpace(step.codePoint)) {
            begin = std::min(begin, offset);
            end = offset + step.length;
        }
        offset += step.length;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

TEST(TrimTest, AgreesWithAForwardPassOnEveryShortByteString) {
    const std::vector<char> alphabet{' ', 'a', '\x80', '\x85', '\xA0', '\xC2', '\xE2', '\xE3', '\xF0', '\x9F', '\xFF'};
    std::string text;
    std::size_t checked = 0;
    const auto visit = [&](auto& self, std::size_t length) -> void {
        const std::string_view actual = TrimUnicodeView(text);
        const std::string_view expected = ForwardTrim(text);
        ASSERT_EQ(actual.size(), expected.size()) << testing::PrintToString(text);
        if (!expected.empty()) {
            ASSERT_EQ(actual.data(), expected.data()) << testing::PrintToString(text);
        }
        ++checked;
        if (length == 5) {
            return;
        }
        for (const char c : alphabet) {
            text.push_back(c);
            self(self, length + 1);
            text.pop_back();
        }
    };
    visit(visit, 0);
    EXPECT_EQ(checked, 177156u);  // 1 + 11 + ... + 11^5
}

}  // namespace
}  // namespace companion
