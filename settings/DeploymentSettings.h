#pragma once
// DeploymentSettings: the outside addresses of one deployment of the app (its backend, the
// geolocation endpoint, the connectivity probe, the privacy and terms pages) and its speech engine
// choice. They come, in rising precedence, from a settings file, environment variables and command
// line flags: a later source wins setting by setting.
//
//   setting               file key              environment variable             flag
//   backend origin        BackendServerUrl      COMPANION_BACKEND_SERVER_URL     --backend-url
//   geolocation endpoint  GeolocationEndpoint   COMPANION_GEOLOCATION_ENDPOINT   --geolocation-url
//   connectivity probe    ConnectivityProbeUrl  COMPANION_CONNECTIVITY_PROBE_URL --probe-url
//   privacy policy page   PrivacyPolicyUrl      COMPANION_PRIVACY_POLICY_URL     --privacy-url
//   terms of use page     TermsOfUseUrl         COMPANION_TERMS_OF_USE_URL       --terms-url
//   speech engine         SpeechEngine          COMPANION_SPEECH_ENGINE          --speech-engine
//   embedded location:
//     country             EmbeddedCountry       COMPANION_EMBEDDED_COUNTRY       --embedded-country
//     country code        EmbeddedCountryCode   COMPANION_EMBEDDED_COUNTRY_CODE  --embedded-country-code
//     time zone           EmbeddedTimeZone      COMPANION_EMBEDDED_TIME_ZONE     --embedded-time-zone
//   the settings file     -                     COMPANION_SETTINGS_FILE          --settings
//
// The settings file is a JSON object with the keys above (all optional). An empty environment
// variable counts as unset. Addresses are http or https URLs without a user name or password; the
// backend origin carries the player's access token, so it must be https unless it is a loopback
// host. The speech engine is "local" (espeak-ng and pocketsphinx) or "cloud".
//
// The embedded default configures nothing: the app then runs companion-backend in-process on
// loopback, and Completed() points every address at it (its "/json" geolocation stand-in, its
// "/oauth2/v3/certs" probe, "/privacy" and "/terms"), with the local speech engines. Addresses left
// unset beside a configured backend point at that backend the same way. The embedded backend's
// geolocation stand-in answers the embedded location (a country name, a two-letter code, upper-
// cased, and a time zone name); unset, the country is unknown and the prompts name none.
//
// A plain value; no thread rules. Load and ReadFile read the file system and the environment given.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace companion {

enum class SpeechEngineChoice { Local, Cloud };

class DeploymentSettings {
public:
    // Unset: not configured by any source.
    std::optional<std::string> BackendServerUrl;
    std::optional<std::string> GeolocationEndpoint;
    std::optional<std::string> ConnectivityProbeUrl;
    std::optional<std::string> PrivacyPolicyUrl;
    std::optional<std::string> TermsOfUseUrl;
    std::optional<SpeechEngineChoice> SpeechEngine;
    std::optional<std::string> EmbeddedCountry;
    std::optional<std::string> EmbeddedCountryCode;
    std::optional<std::string> EmbeddedTimeZone;

    // The raw flag values, as the command line parser fills them.
    struct Flags {
        std::optional<std::string> backendUrl;
        std::optional<std::string> geolocationUrl;
        std::optional<std::string> probeUrl;
        std::optional<std::string> privacyUrl;
        std::optional<std::string> termsUrl;
        std::optional<std::string> speechEngine;
        std::optional<std::string> embeddedCountry;
        std::optional<std::string> embeddedCountryCode;
        std::optional<std::string> embeddedTimeZone;
        std::optional<std::string> settingsFile;
    };

    // Looks an environment variable up; absent when it is not set.
    using Environment = std::function<std::optional<std::string>(const std::string& name)>;
    static Environment ProcessEnvironment();

    // Adds the deployment flags to the app's command line; they fill `flags` when it parses.
    static void AddFlags(CLI::App& app, Flags& flags);
    // The settings file (named by --settings, else by COMPANION_SETTINGS_FILE), then the
    // environment, then the flags. Throws DeploymentSettingsError.
    static DeploymentSettings Load(const Flags& flags, const Environment& environment);
    static DeploymentSettings ReadFile(const std::filesystem::path& path);
    // What ReadFile makes of the file's content; `where` names the file in the errors.
    static DeploymentSettings Parse(std::string_view content, const std::string& where);

    bool UsesEmbeddedBackend() const { return !BackendServerUrl.has_value(); }
    // Every setting present: the backend is the configured one or else the embedded backend at
    // embeddedBackendUrl; the other addresses default to that backend's routes.
    DeploymentSettings Completed(const std::string& embeddedBackendUrl) const;

    friend bool operator==(const DeploymentSettings&, const DeploymentSettings&) = default;
};

}  // namespace companion
