/*
 * Pins down how the JSON layer maps text to structs and back. The records declared first are
 * registered with COMPANION_JSON_RECORD, which lets Json::Write, Json::Read, Json::ToValue and
 * Json::FromValue handle them by field name. Most tests read into Sample, whose fields cover the
 * supported kinds, and compare either the resulting fields or the exact error message returned by
 * ErrorOf. Those messages are part of what is tested, so a change of wording or of path format in
 * the reader has to be made here too.
 */
#include "platform/json/Json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace companion::jsontest {

// Travels as its underlying integer, so Cross is written as 1. Sample starts with Glad (2) and not
// with the zero value, which lets a test tell a kept default from a zeroed field.
enum class Mood : int { Calm = 0, Cross = 1, Glad = 2 };

struct Inner {
    std::string name;
    std::int32_t count = 0;
};
COMPANION_JSON_RECORD(Inner, name, count)

// Declared in an order that is not alphabetical, to show the writer keeps field order.
struct Sample {
    std::string zeta;
    bool alpha = false;
    std::int32_t small = 0;
    std::int64_t big = 0;
    double ratio = 0;
    float level = 0;
    Mood mood = Mood::Glad;
    Inner inner;
    std::vector<Inner> items;
    std::vector<std::string> tags;
    std::optional<std::vector<std::string>> maybeTags;
    std::optional<std::string> maybeName;
    // A default that is not empty shows whether a missing or null member leaves the field alone or
    // clears it.
    std::string withDefault = "None";
};
COMPANION_JSON_RECORD(Sample, zeta, alpha, small, big, ratio, level, mood, inner, items, tags, maybeTags, maybeName,
                      withDefault)

struct Empty {};
// A record without fields must still register, and is written as {}.
COMPANION_JSON_RECORD(Empty)

struct Unsigned {
    std::uint32_t value = 0;
};
COMPANION_JSON_RECORD(Unsigned, value)

struct Raw {
    std::string kind;
    // Holds any JSON unparsed, so its shape is not checked against a struct.
    Json::Value payload;
};
COMPANION_JSON_RECORD(Raw, kind, payload)

std::string ErrorOf(std::string_view text) {
    try {
        // The value read is dropped because only the exception matters. Anything thrown other than
        // JsonError passes through and fails the calling test.
        Json::Read<Sample>(text);
    } catch (const JsonError& error) {
        return error.what();
    }
    // Matches no expected message, so text that is wrongly accepted shows up as a plain mismatch
    // in the caller.
    return "no error";
}

TEST(JsonTest, WritesCompactInFieldOrderWithEveryMember) {
    Sample sample;
    sample.zeta = "z";
    sample.alpha = true;
    sample.small = -3;
    // This is 2^53 + 1, which a double cannot hold. It would come out as 9007199254740992 if
    // 64-bit integers went through floating point.
    sample.big = 9007199254740993;
    sample.ratio = 0.25;
    // Must be written as 0.7. Widening the float to double first would give digits such as
    // 0.699999988079071.
    sample.level = 0.7f;
    sample.mood = Mood::Cross;
    sample.inner = {"in", 2};
    sample.items = {{"a", 1}, {"b", 2}};
    sample.tags = {"x", "y"};
    // Compares the whole text, so member order, spacing and the nulls for empty optionals are all
    // fixed. Optionals without a value are written out, not left out.
    EXPECT_EQ(Json::Write(sample),
              R"({"zeta":"z","alpha":true,"small":-3,"big":9007199254740993,"ratio":0.25,"level":0.7,"mood":1,)"
              R"("inner":{"name":"in","count":2},"items":[{"name":"a","count":1},{"name":"b","count":2}],)"
              R"("tags":["x","y"],"maybeTags":null,"maybeName":null,"withDefault":"None"})");
    EXPECT_EQ(Json::Write(Empty{}), "{}");
}

TEST(JsonTest, RoundTripsEveryFieldKind) {
    Sample sample;
    // Mixes two-byte and four-byte UTF-8 with characters that need escaping: quote, backslash and
    // newline.
    sample.zeta = "ăî \"quoted\" \\ \n 😀";
    sample.alpha = true;
    sample.small = std::numeric_limits<std::int32_t>::min();
    sample.big = std::numeric_limits<std::int64_t>::max();
    // One third has no finite binary or decimal form, so the exact comparison below holds only if
    // enough digits are written to restore the same double.
    sample.ratio = 1.0 / 3.0;
    sample.level = 123.456f;
    sample.mood = Mood::Calm;
    sample.inner = {"in", 7};
    sample.items = {{"a", 1}};
    sample.tags = {"", "t"};
    sample.maybeTags = std::vector<std::string>{};
    sample.maybeName = "n";
    // An empty string has to replace the default "None" on reading, since it is a value and not a
    // missing member.
    sample.withDefault = "";
    const Sample back = Json::Read<Sample>(Json::Write(sample));
    EXPECT_EQ(back.zeta, sample.zeta);
    EXPECT_EQ(back.alpha, sample.alpha);
    EXPECT_EQ(back.small, sample.small);
    EXPECT_EQ(back.big, sample.big);
    EXPECT_EQ(back.ratio, sample.ratio);
    EXPECT_EQ(back.level, sample.level);
    EXPECT_EQ(back.mood, sample.mood);
    EXPECT_EQ(back.inner.name, "in");
    EXPECT_EQ(back.inner.count, 7);
    ASSERT_EQ(back.items.size(), 1u);
    EXPECT_EQ(back.items[0].name, "a");
    EXPECT_EQ(back.tags, sample.tags);
    // An empty list inside an optional stays distinct from an absent one.
    ASSERT_TRUE(back.maybeTags.has_value());
    EXPECT_TRUE(back.maybeTags->empty());
    EXPECT_EQ(back.maybeName, "n");
    EXPECT_EQ(back.withDefault, "");
}

// Only "small" and "inner.count" match fields here. Unknown members are skipped at both levels,
// whatever they contain, and "Zeta" counts as unknown because of its capital letter.
TEST(JsonTest, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
    const Sample sample = Json::Read<Sample>(
        R"({"unknown":{"deep":[1,2,{"x":null}]},"small":5,"Zeta":"wrong case","inner":{"count":3,"extra":true}})");
    EXPECT_EQ(sample.small, 5);
    EXPECT_EQ(sample.zeta, "") << "names match case-sensitively";
    EXPECT_EQ(sample.inner.count, 3);
    EXPECT_EQ(sample.inner.name, "");
    EXPECT_FALSE(sample.alpha);
    EXPECT_EQ(sample.big, 0);
    // Glad is the default given in Sample. A reader that zeroed absent fields would give Calm.
    EXPECT_EQ(sample.mood, Mood::Glad);
    EXPECT_TRUE(sample.items.empty());
    EXPECT_FALSE(sample.maybeTags.has_value());
    EXPECT_FALSE(sample.maybeName.has_value());
    EXPECT_EQ(sample.withDefault, "None");
}

TEST(JsonTest, NullReadsAsMissingAndEmptiesOptionals) {
    const Sample sample =
        Json::Read<Sample>(R"({"zeta":null,"small":null,"inner":null,"items":[null,{"name":"b"}],"tags":null,)"
                           R"("maybeTags":null,"maybeName":null,"withDefault":null})");
    EXPECT_EQ(sample.zeta, "");
    EXPECT_EQ(sample.small, 0);
    // A null inside a list still takes up its place: the first element becomes a default Inner, so
    // "b" stays at index 1.
    ASSERT_EQ(sample.items.size(), 2u);
    EXPECT_EQ(sample.items[0].name, "");
    EXPECT_EQ(sample.items[1].name, "b");
    EXPECT_TRUE(sample.tags.empty());
    EXPECT_FALSE(sample.maybeTags.has_value());
    EXPECT_EQ(sample.withDefault, "None");

    const Sample present = Json::Read<Sample>(R"({"maybeTags":["a"],"maybeName":""})");
    ASSERT_TRUE(present.maybeTags.has_value());
    EXPECT_EQ(*present.maybeTags, std::vector<std::string>{"a"});
    // An empty string is a present value. An optional without a value would not compare equal to
    // "".
    EXPECT_EQ(present.maybeName, "");
}

TEST(JsonTest, NumbersAreCheckedAgainstTheirField) {
    EXPECT_EQ(Json::Read<Sample>(R"({"small":3.0})").small, 3) << "JSON does not tell 3 from 3.0";
    // The lowest values of both signed widths are accepted. Their magnitude is one more than the
    // highest positive value, so a reader that negates after parsing would overflow.
    EXPECT_EQ(Json::Read<Sample>(R"({"small":-2147483648})").small, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Json::Read<Sample>(R"({"big":-9223372036854775808})").big, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Json::Read<Sample>(R"({"ratio":7})").ratio, 7.0);
    EXPECT_EQ(Json::Read<Sample>(R"({"mood":2})").mood, Mood::Glad);
    EXPECT_EQ(Json::Read<Unsigned>(R"({"value":4294967295})").value, 4294967295u);

    struct ErrorCase {
        const char* text;
        const char* message;
    };
    // Integers are tried just past their limits: 2147483648 is one above the 32-bit maximum. The
    // mood case is 2^32, which would wrap to 0 and pass as Calm if it were narrowed without a
    // check. A number with a fraction gets a different message from one that is too large.
    const ErrorCase cases[] = {
        {R"({"small":2147483648})", R"(JSON member "small": 2147483648 does not fit a 32-bit integer)"},
        {R"({"small":1.5})", R"(JSON member "small": expected an integer, found the number 1.5)"},
        {R"({"small":1e300})", R"(JSON member "small": 1e+300 does not fit a 32-bit integer)"},
        {R"({"big":9223372036854775808})", R"(JSON member "big": 9223372036854775808 does not fit a 64-bit integer)"},
        {R"({"big":9.3e18})", R"(JSON member "big": 9.3e+18 does not fit a 64-bit integer)"},
        {R"({"level":1e39})", R"(JSON member "level": 1e+39 does not fit a 32-bit float)"},
        {R"({"mood":4294967296})", R"(JSON member "mood": 4294967296 does not fit a 32-bit integer)"},
        {R"({"small":"5"})", R"(JSON member "small": expected an integer, found a string)"},
        {R"({"ratio":true})", R"(JSON member "ratio": expected a number, found true)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf(c.text), c.message);
    }
    // ErrorOf reads only Sample, so the unsigned record needs its own try block. ADD_FAILURE marks
    // the test failed when no exception comes.
    try {
        Json::Read<Unsigned>(R"({"value":-1})");
        ADD_FAILURE() << "negative value read into an unsigned field";
    } catch (const JsonError& error) {
        EXPECT_STREQ(error.what(), R"(JSON member "value": -1 does not fit an unsigned 32-bit integer)");
    }
}

TEST(JsonTest, WrongTypesNameThePathOfTheMember) {
    struct ErrorCase {
        const char* text;
        const char* message;
    };
    // Nested members are joined with dots and list positions are zero-based, so the second item's
    // name is "items[1].name". With no member to name, the message starts with "JSON value". A
    // null is an error at the top level of a record, although a null member reads as missing.
    const ErrorCase cases[] = {
        {R"({"zeta":5})", R"(JSON member "zeta": expected a string, found the number 5)"},
        {R"({"alpha":"true"})", R"(JSON member "alpha": expected true or false, found a string)"},
        {R"({"inner":[]})", R"(JSON member "inner": expected an object, found an array)"},
        {R"({"inner":{"count":"x"}})", R"(JSON member "inner.count": expected an integer, found a string)"},
        {R"({"items":{}})", R"(JSON member "items": expected an array, found an object)"},
        {R"({"items":[{},{"name":false}]})", R"(JSON member "items[1].name": expected a string, found false)"},
        {R"({"tags":["a",1]})", R"(JSON member "tags[1]": expected a string, found the number 1)"},
        {R"({"maybeTags":"a"})", R"(JSON member "maybeTags": expected an array, found a string)"},
        {R"([])", R"(JSON value: expected an object, found an array)"},
        {R"("text")", R"(JSON value: expected an object, found a string)"},
        {R"(null)", R"(JSON value: expected an object, found null)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf(c.text), c.message);
    }
}

TEST(JsonTest, TextThatIsNotJsonIsRejected) {
    const std::string cases[] = {
        "",
        "   ",
        "{",
        R"({"zeta":"a")",
        R"({"zeta":"a"} trailing)",
        R"({"zeta":'a'})",
        R"({zeta:"a"})",
        R"({"zeta":"a",})",
        "{\"zeta\":\"\xFF\"}",
        "{\"zeta\":\"\xED\xA0\x80\"}",
        std::string("{\"zeta\":\"a\0b\"}", sizeof("{\"zeta\":\"a\0b\"}") - 1),
        "{\"zeta\":\"\\ud800\"}",
        "NaN",
        std::string(100000, '['),
    };
    for (const auto& text : cases) {
        const std::string message = ErrorOf(text);
        EXPECT_TRUE(message.starts_with("not valid JSON: ")) << text.substr(0, 40) << " gave: " << message;
        // The parser library's own "[json.exception" tag must not show in the message.
        EXPECT_EQ(message.find("[json.exception"), std::string::npos) << message;
    }
}

TEST(JsonTest, WritingInvalidUtf8IsAnError) {
    Sample sample;
    // 0xC3 opens a two-byte UTF-8 sequence that never gets its second byte.
    sample.tags = {"ok", "bad \xC3"};
    EXPECT_THROW(Json::Write(sample), JsonError);
}

TEST(JsonTest, NonFiniteNumbersAreWrittenAsNull) {
    Sample sample;
    sample.ratio = std::numeric_limits<double>::infinity();
    sample.level = std::numeric_limits<float>::quiet_NaN();
    // ToValue shows the null before it becomes text. JSON has no notation for infinity or NaN.
    const Json::Value value = Json::ToValue(sample);
    EXPECT_TRUE(value["ratio"].is_null());
    EXPECT_TRUE(value["level"].is_null());
    // The infinity does not survive the trip: it is written as null, null reads as missing, and
    // ratio keeps its default 0.
    EXPECT_EQ(Json::Read<Sample>(Json::Write(sample)).ratio, 0.0);
}

TEST(JsonTest, ListsAndRawValuesWorkAtTheTopLevel) {
    const auto list = Json::Read<std::vector<Inner>>(R"([{"name":"a"},{"count":2}])");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].count, 2);
    EXPECT_EQ(Json::Write(list), R"([{"name":"a","count":0},{"name":"","count":2}])");
    // An optional accepts null at the top level, where a plain record rejects it.
    EXPECT_EQ(Json::Read<std::optional<Inner>>("null"), std::nullopt);

    const Raw raw = Json::Read<Raw>(R"({"kind":"k","payload":{"b":1,"a":[true]}})");
    // "b" stays before "a", so a raw value keeps the order of the text and does not sort its
    // members.
    EXPECT_EQ(raw.payload.dump(), R"({"b":1,"a":[true]})");
    EXPECT_EQ(Json::Write(raw), R"({"kind":"k","payload":{"b":1,"a":[true]}})");
}

TEST(JsonTest, FromValueReadsParsedJson) {
    Json::Value value = Json::Value::object();
    // Set in the opposite order to the fields of Inner, since members are found by name and not by
    // position.
    value["count"] = 4;
    value["name"] = "n";
    const Inner inner = Json::FromValue<Inner>(value);
    EXPECT_EQ(inner.name, "n");
    EXPECT_EQ(inner.count, 4);
    EXPECT_THROW(Json::FromValue<Inner>(Json::Value(3)), JsonError);
}

}  // namespace companion::jsontest
