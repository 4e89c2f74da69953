#pragma once
// How the game-services platform (initialisation, consent check, push registration) reports a
// failed call: the call's task fails with GameServicesException, which carries a code; its message
// names the code ("push registration failed: NotAvailable"). A plain value; safe from any thread.

#include <stdexcept>
#include <string>
#include <string_view>

namespace companion {

enum class GameServicesErrorCode {
    NotAvailable,        // the platform, or this service of it, is not present
    NetworkUnavailable,  // the service could not be reached
    Refused,             // the service answered with a refusal
};

constexpr std::string_view GameServicesErrorCodeName(GameServicesErrorCode code) {
    switch (code) {
        case GameServicesErrorCode::NotAvailable:
            return "NotAvailable";
        case GameServicesErrorCode::NetworkUnavailable:
            return "NetworkUnavailable";
        case GameServicesErrorCode::Refused:
            return "Refused";
    }
    return "Unknown";
}

class GameServicesException : public std::runtime_error {
public:
    GameServicesException(GameServicesErrorCode code, std::string_view what)
        : std::runtime_error(std::string(what) + ": " + std::string(GameServicesErrorCodeName(code))), code_(code) {}

    GameServicesErrorCode Code() const noexcept { return code_; }

private:
    GameServicesErrorCode code_;
};

}  // namespace companion
