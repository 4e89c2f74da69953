#pragma once
// The error of a task whose completion source was destroyed without ever setting a result, so that
// whoever awaits it is told instead of waiting forever. Thread-neutral: a plain exception type.

#include <stdexcept>

namespace companion {

class BrokenPromiseException : public std::logic_error {
public:
    BrokenPromiseException()
        : std::logic_error("The task's completion source was destroyed before it completed the task.") {}
};

}  // namespace companion
