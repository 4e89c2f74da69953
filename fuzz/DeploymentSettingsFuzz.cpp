// The deployment settings file is named on the command line or by the environment. Whatever it
// holds, reading it gives settings or a DeploymentSettingsError, never another failure. The values
// it keeps are in the form they are used in: written back into a settings file they read the same
// (the checks are idempotent), and the backend's origin carries no trailing "/", query or password.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "settings/DeploymentSettings.h"
#include "settings/DeploymentSettingsError.h"

namespace {

using companion::DeploymentSettings;

void Put(nlohmann::json& file, const char* key, const std::optional<std::string>& value) {
    if (value) file[key] = *value;
}

std::string Written(const DeploymentSettings& settings) {
    nlohmann::json file = nlohmann::json::object();
    Put(file, "BackendServerUrl", settings.BackendServerUrl);
    Put(file, "GeolocationEndpoint", settings.GeolocationEndpoint);
    Put(file, "ConnectivityProbeUrl", settings.ConnectivityProbeUrl);
    Put(file, "PrivacyPolicyUrl", settings.PrivacyPolicyUrl);
    Put(file, "TermsOfUseUrl", settings.TermsOfUseUrl);
    if (settings.SpeechEngine) {
        file["SpeechEngine"] = *settings.SpeechEngine == companion::SpeechEngineChoice::Cloud ? "cloud" : "local";
    }
    Put(file, "EmbeddedCountry", settings.EmbeddedCountry);
    Put(file, "EmbeddedCountryCode", settings.EmbeddedCountryCode);
    Put(file, "EmbeddedTimeZone", settings.EmbeddedTimeZone);
    return file.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    DeploymentSettings settings;
    try {
        settings = DeploymentSettings::Parse(content, "the settings file");
    } catch (const companion::DeploymentSettingsError&) {
        return 0;
    }
    if (const auto& backend = settings.BackendServerUrl) {
        const auto start = backend->find("://") + 3;
        const auto authority = backend->substr(start, backend->find('/', start) - start);
        if (backend->back() == '/' || backend->find_first_of("?#") != std::string::npos ||
            authority.find('@') != std::string::npos)
            std::abort();
    }
    try {
        if (DeploymentSettings::Parse(Written(settings), "the settings file") != settings) std::abort();
    } catch (const companion::DeploymentSettingsError&) {
        std::abort();
    }
    return 0;
}
