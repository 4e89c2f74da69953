#pragma once
// A calendar date and wall-clock time, as a format argument for TextFormat. The app formats dates
// one way only, "d/M/yyyy HH:mm" (day and month without leading zeros, four-digit year, 24-hour
// clock), so that is what a DateTime item without a format gives; "{0:<pattern>}" formats with a
// custom pattern in .NET's letters instead. Separators are invariant: "/" and ":" stand for
// themselves in every language.
// A value; Now and FromLocal may be called from any thread (they use the reentrant time
// conversion).

#include <chrono>
#include <string>
#include <string_view>

namespace companion {

struct DateTime {
    int year = 1;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59 (60 for a leap second)

    static constexpr std::string_view DefaultPattern = "d/M/yyyy HH:mm";

    // The device's local date and time.
    static DateTime Now();
    // A point in time as local date and time, in the device's time zone.
    static DateTime FromLocal(std::chrono::system_clock::time_point time);

    // Custom patterns: d dd, M MM, y yy yyy.., H HH, h hh, m mm, s ss, tt (AM/PM); 'quoted' and
    // "quoted" literals, \x for a literal x; "%d" for a lone letter. Other characters are copied.
    // Throws FormatError for a letter .NET would read as a field this type does not support
    // (names of days and months, fractions of seconds, time zones, eras) and for a one-letter
    // pattern, which .NET would read as a culture's standard format.
    std::string ToString(std::string_view pattern = DefaultPattern) const;

    bool operator==(const DateTime&) const = default;
};

}  // namespace companion
