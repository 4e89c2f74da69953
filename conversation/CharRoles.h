#pragma once
// The roles of chat messages. A role travels on the wire as its name in lower case ("system",
// "user", "assistant"), never as a number, so ChatMessage holds the role as text and callers turn a
// value into it with CharRolesName.
// Plain values and constant tables; safe from any thread.

#include <array>
#include <cstddef>
#include <string_view>

namespace companion {

enum class CharRoles : int {
    system = 0,
    user = 1,
    assistant = 2,
};

// The names in ascending number order.
inline constexpr std::array<std::string_view, 3> CharRolesNames{"system", "user", "assistant"};

// The wire name of a role; empty for a number that names no role.
constexpr std::string_view CharRolesName(CharRoles role) noexcept {
    const auto index = static_cast<std::size_t>(role);
    return index < CharRolesNames.size() ? CharRolesNames[index] : std::string_view();
}

}  // namespace companion
