/*
 * Checks percent-encoding of single URL components and the joining of encoded name and value pairs
 * to a URL.
 */
#include "adapters/curl/UrlEscape.h"

#include <gtest/gtest.h>

namespace companion {
namespace {

// Input is taken as raw text, so "%2F" is encoded again to "%252F", and non-ASCII letters become
// one escape per UTF-8 byte.
TEST(UrlEscapeTest, EncodesEverythingButUnreservedCharacters) {
    const struct {
        std::string text;
        std::string encoded;
    } cases[] = {
        {"United States", "United%20States"},
        {"a&b=c#d?e/f", "a%26b%3Dc%23d%3Fe%2Ff"},
        {"%2F", "%252F"},
        {"Română", "Rom%C3%A2n%C4%83"},
        {"Az-09._~", "Az-09._~"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlEscape::Component(c.text), c.encoded) << c.text;
}

// The first separator is "&" if the URL already has a query.
TEST(UrlEscapeTest, AppendsQueryAfterExistingOne) {
    EXPECT_EQ(UrlEscape::WithQuery("http://h/p", {{"country", "United States"}, {"a b", "&"}}),
              "http://h/p?country=United%20States&a%20b=%26");
    EXPECT_EQ(UrlEscape::WithQuery("http://h/p?x=1", {{"y", "2"}}), "http://h/p?x=1&y=2");
    EXPECT_EQ(UrlEscape::WithQuery("http://h/p", {}), "http://h/p");
}

}  // namespace
}  // namespace companion
