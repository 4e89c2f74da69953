#pragma once
// The error of a deployment setting that cannot be used: a missing or malformed settings file, or a
// value that is not what its setting takes. The message names the source (file, environment
// variable or flag) and the setting. A plain exception type.

#include <stdexcept>

namespace companion {

class DeploymentSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace companion
