#pragma once
// The error of an input the headless app cannot use: a profile file that is missing, unreadable or
// not a profile in its stored JSON form, a question WAV file that cannot be read as audio, or an
// output folder that cannot be made. The message names the file and what is wrong with it.
// A plain exception type.

#include <stdexcept>

namespace companion {

class HeadlessInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace companion
