#pragma once
// Names one started Routine so its component can stop it or ask whether it still runs. The default
// handle names no routine (a routine that could not be started). A plain value type.

#include <cstdint>

namespace companion {

struct RoutineHandle {
    std::uint64_t id = 0;

    bool Valid() const { return id != 0; }
    friend constexpr bool operator==(RoutineHandle, RoutineHandle) = default;
};

}  // namespace companion
