#pragma once
// NumberFlagRange: the check of a command-line number flag. A value must be a finite number within
// [min, max]; "nan", "inf", "1e308" and words are refused with a message naming the range, which the
// flag's help text states as well (CLI11 prints the validator's description there). CLI11's own
// range check lets "nan" through (every comparison with it is false), hence this one.
//
// Threads: any; no shared state.

#include <CLI/CLI.hpp>

#include <cmath>
#include <sstream>
#include <string>

namespace companion {

class NumberFlagRange : public CLI::Validator {
public:
    NumberFlagRange(double min, double max, const std::string& unit) {
        std::ostringstream range;
        range << "a number from " << min << " to " << max << (unit.empty() ? "" : " ") << unit;
        const std::string text = range.str();
        description(text);
        func_ = [min, max, text](std::string& value) -> std::string {
            double number = 0.0;
            std::size_t used = 0;
            try {
                number = std::stod(value, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used == 0 || used != value.size() || !std::isfinite(number) || number < min || number > max) {
                return "must be " + text + ", not \"" + value + "\"";
            }
            return {};
        };
    }
};

}  // namespace companion
