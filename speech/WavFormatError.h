#pragma once
// The error of a RIFF/WAVE byte block that cannot be decoded: a bit depth the app does not read, or
// sizes that run past the end of the bytes. Thrown by WavUtility; safe to pass between threads.

#include <stdexcept>
#include <string>

namespace companion {

class WavFormatError : public std::runtime_error {
public:
    explicit WavFormatError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace companion
