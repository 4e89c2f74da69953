/*
 * Checks the conversion between language values and their names in both directions. Names must
 * match exactly, and whatever is not recognised, absent input included, falls back to English.
 */
#include "config/Languages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace companion {
namespace {

TEST(LanguagesTest, ValuesAndNames) {
    EXPECT_EQ(static_cast<int>(Languages::English), 0);
    EXPECT_EQ(static_cast<int>(Languages::Română), 1);
    EXPECT_EQ(static_cast<int>(Languages::Español), 2);
    EXPECT_EQ(LanguageName(Languages::English), "English");
    EXPECT_EQ(LanguageName(Languages::Română), "Română");
    EXPECT_EQ(LanguageName(Languages::Español), "Español");
    // A number outside the named values gives an empty name, which LanguageFromName in turn reads
    // as English.
    EXPECT_EQ(LanguageName(static_cast<Languages>(3)), "");
}

TEST(LanguagesTest, OnlyTheExactRomanianAndSpanishNamesLeaveEnglish) {
    struct NameCase {
        const char* name;
        Languages expected;
    };
    const NameCase cases[] = {
        {"Română", Languages::Română},    {"Español", Languages::Español}, {"English", Languages::English},
        {"", Languages::English},         {"Romana", Languages::English},  // without the accent
        {"română", Languages::English},                                    // case-sensitive
        {"Español ", Languages::English},                                  // no trimming
        {"Deutsch", Languages::English},
    };
    // Each name goes in as a C string, a std::string and an optional, so the three ways of calling
    // cannot drift apart.
    for (const auto& c : cases) {
        EXPECT_EQ(LanguageFromName(c.name), c.expected) << c.name;
        EXPECT_EQ(LanguageFromName(std::string(c.name)), c.expected) << c.name;
        EXPECT_EQ(LanguageFromName(std::optional<std::string>(c.name)), c.expected) << c.name;
    }
    // An empty optional and a null pointer are valid input and count as no choice; the cast makes
    // the argument a C string pointer.
    EXPECT_EQ(LanguageFromName(std::optional<std::string>()), Languages::English);
    EXPECT_EQ(LanguageFromName(static_cast<const char*>(nullptr)), Languages::English);
    // The name of every value reads back as that value.
    for (const auto language : {Languages::English, Languages::Română, Languages::Español}) {
        EXPECT_EQ(LanguageFromName(LanguageName(language)), language);
    }
}

}  // namespace
}  // namespace companion
