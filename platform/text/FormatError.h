#pragma once
// Thrown by TextFormat for a composite format string that is not valid (a lone brace, an item
// without an argument, a non-numeric index or alignment, an unterminated item) and for an item
// format that the argument's type does not support. The message gives the offset of the fault in
// the format string and, where it helps, how to fix it.
// Immutable once thrown; safe to copy and read from any thread.

#include <stdexcept>

namespace companion {

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace companion
