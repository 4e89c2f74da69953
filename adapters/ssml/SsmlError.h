#pragma once
// An SSML document the local engine cannot speak: not well-formed, not a speak document, or
// declaring a DTD. The message says which. Safe to pass between threads.

#include <stdexcept>
#include <string>

namespace companion {

class SsmlError : public std::runtime_error {
public:
    explicit SsmlError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace companion
