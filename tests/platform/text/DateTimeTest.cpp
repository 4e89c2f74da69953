/*
 * Pins down how a date is turned into text by a .NET-style pattern, which patterns are refused
 * with FormatError, and how a time point becomes local wall-clock time. The last test changes the
 * process-wide TZ variable and puts it back before it checks its result.
 */
#include "platform/text/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "platform/text/FormatError.h"

namespace companion {
namespace {

TEST(DateTimeTest, PatternsUseDotNetLetters) {
    const DateTime morning{2024, 3, 5, 9, 7, 4};
    const DateTime evening{1999, 12, 31, 23, 59, 58};
    struct PatternCase {
        const DateTime& time;
        const char* pattern;
        const char* expected;
    };
    const PatternCase cases[] = {
        {morning, "d/M/yyyy HH:mm", "5/3/2024 09:07"},
        {evening, "d/M/yyyy HH:mm", "31/12/1999 23:59"},
        {morning, "dd.MM.yyyy H:m:s", "05.03.2024 9:7:4"},
        {morning, "yy yyyyy", "24 02024"},
        {evening, "hh:mm tt", "11:59 PM"},
        {morning, "h t", "9 A"},
        {morning, "'d' \"M\" \\y", "d M y"},
        {morning, "%d", "5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.time.ToString(c.pattern), c.expected) << c.pattern;
    }
    EXPECT_EQ(evening.ToString(), "31/12/1999 23:59");
}

TEST(DateTimeTest, UnsupportedPatternsThrow) {
    const DateTime time{2024, 3, 5, 9, 7, 4};
    // A lone "d" is refused, although "%d" gives the unpadded day in the test above. The last two
    // patterns end inside an open quote and after a backslash with nothing to escape.
    for (const char* pattern : {"d", "dddd", "MMM yyyy", "HH:mm:ss.fff", "zzz", "'open", "ab\\"}) {
        EXPECT_THROW(time.ToString(pattern), FormatError) << pattern;
    }
}

TEST(DateTimeTest, FromLocalUsesTheLocalTimeZone) {
    // A fixed zone makes the expected wall-clock time independent of the machine running the test.
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string previous = saved ? saved : "";
    // POSIX offsets count westwards, so UTC-2 is two hours ahead of UTC: 23:30 on 5 March becomes
    // 01:30 on 6 March.
    setenv("TZ", "UTC-2", 1);
    tzset();
    const auto time =
        std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours{23} + std::chrono::minutes{30};
    const DateTime local = DateTime::FromLocal(time);
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    // The C library has to reread TZ after the restore, or later tests could keep the fixed zone.
    tzset();
    EXPECT_EQ(local, (DateTime{2024, 3, 6, 1, 30, 0}));
}

}  // namespace
}  // namespace companion
