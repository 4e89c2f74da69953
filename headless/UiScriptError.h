#pragma once
// The error of a ui-script that cannot be run: a line the grammar does not accept, or an action
// whose object path names no object or an object without the widget the action needs. The message
// starts with "line N: " and says what is wrong. A plain exception type.

#include <stdexcept>
#include <string>

namespace companion {

class UiScriptError : public std::runtime_error {
public:
    UiScriptError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
    int Line() const { return line_; }

private:
    int line_;
};

}  // namespace companion
