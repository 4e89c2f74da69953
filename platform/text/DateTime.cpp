/*
 * Turns a point in time into local calendar fields and formats them by a custom pattern. ToString
 * walks the pattern once, measuring each run of equal characters; the character picks the field
 * and the run length its width. Every branch either leaves in run the number of pattern characters
 * it consumed or throws FormatError, so unsupported fields never end up as plain text.
 */
#include "platform/text/DateTime.h"

#include <ctime>

#include "platform/text/FormatError.h"

namespace companion {
namespace {

// The sign comes before the padding and does not count as a digit: -5 with a minimum of 2 gives
// "-05". Longer numbers are never cut.
void AppendNumber(std::string& out, int value, std::size_t minimumDigits) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) {
        out += '-';
    }
    if (digits.size() < minimumDigits) {
        out.append(minimumDigits - digits.size(), '0');
    }
    out += digits;
}

[[noreturn]] void Unsupported(std::string_view pattern, std::size_t offset, std::string_view what) {
    throw FormatError("date pattern \"" + std::string(pattern) + "\" at offset " + std::to_string(offset) + ": " +
                      std::string(what));
}

}  // namespace

DateTime DateTime::Now() { return FromLocal(std::chrono::system_clock::now()); }

DateTime DateTime::FromLocal(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The C fields count years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string DateTime::ToString(std::string_view pattern) const {
    if (pattern.size() == 1) {
        Unsupported(pattern, 0,
                    "a one-letter pattern is a standard format, which is not supported (write %x for the "
                    "field alone)");
    }
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) {
            ++run;
        }
        switch (c) {
            case 'd':
                if (run > 2) {
                    Unsupported(pattern, i, "day names are not supported");
                }
                AppendNumber(out, day, run);
                break;
            case 'M':
                if (run > 2) {
                    Unsupported(pattern, i, "month names are not supported");
                }
                AppendNumber(out, month, run);
                break;
            case 'y':
                if (run <= 2) {
                    // For the year 2005, "y" gives 5, "yy" gives 05 and "yyyy" gives 2005.
                    AppendNumber(out, year % 100, run);
                } else {
                    AppendNumber(out, year, run);
                }
                break;
            case 'H':
                // Runs longer than two are written as two digits, so "HHH" gives the same as "HH";
                // minutes and seconds do likewise.
                AppendNumber(out, hour, run > 2 ? 2 : run);
                break;
            case 'h':
                // On the 12-hour clock both 0 and 12 show as 12, and 13 shows as 1.
                AppendNumber(out, hour % 12 == 0 ? 12 : hour % 12, run > 2 ? 2 : run);
                break;
            case 'm':
                AppendNumber(out, minute, run > 2 ? 2 : run);
                break;
            case 's':
                AppendNumber(out, second, run > 2 ? 2 : run);
                break;
            case 't':
                out += run == 1 ? (hour < 12 ? "A" : "P") : (hour < 12 ? "AM" : "PM");
                break;
            case 'f':
            case 'F':
            case 'z':
            case 'K':
            case 'g':
                // No break is needed, since Unsupported never returns.
                Unsupported(pattern, i, std::string("the field '") + c + "' is not supported");
            case '%':
                // Only the percent sign is consumed and nothing is written; the next pass reads
                // the letter after it. "%d" is two characters long, so it passes the one-letter
                // check above.
                run = 1;
                break;
            case '\\':
                if (i + 1 >= pattern.size()) {
                    Unsupported(pattern, i, "'\\' at the end of the pattern escapes nothing");
                }
                out += pattern[i + 1];
                run = 2;
                break;
            case '\'':
            case '"': {
                // Only the same kind of quote closes the text, so the other kind may stand inside
                // it, and backslashes there are copied as they are.
                const auto close = pattern.find(c, i + 1);
                if (close == std::string_view::npos) {
                    Unsupported(pattern, i, "unterminated quoted text");
                }
                out.append(pattern.substr(i + 1, close - i - 1));
                // Counts both quotes: for 'at' the closing quote lies 3 after the opening one, so
                // 4 characters are skipped.
                run = close - i + 1;
                break;
            }
            default:
                out.append(run, c);
                break;
        }
        i += run;
    }
    return out;
}

}  // namespace companion
