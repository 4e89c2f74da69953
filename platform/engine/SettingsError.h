#pragma once
// Thrown by Settings when a write cannot be made durable (the store then keeps its previous
// content) or when no data directory can be found.

#include <stdexcept>
#include <string>

namespace companion {

class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace companion
