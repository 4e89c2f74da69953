#pragma once
// DeploymentSettings: the outside addresses of one deployment of the app (its backend, the
// geolocation endpoint, the connectivity probe, the privacy and terms pages), its speech engine
// choice and the engines people run themselves (a chat server for the embedded backend, an
// OpenAI-compatible speech server, the cloud speech service's address). They come, in rising
// precedence, from a settings file, environment variables and command line flags: a later source
// wins setting by setting.
//
//   setting               file key               environment variable               flag
//   backend origin        BackendServerUrl       COMPANION_BACKEND_SERVER_URL       --backend-url
//   geolocation endpoint  GeolocationEndpoint    COMPANION_GEOLOCATION_ENDPOINT     --geolocation-url
//   connectivity probe    ConnectivityProbeUrl   COMPANION_CONNECTIVITY_PROBE_URL   --probe-url
//   privacy policy page   PrivacyPolicyUrl       COMPANION_PRIVACY_POLICY_URL       --privacy-url
//   terms of use page     TermsOfUseUrl          COMPANION_TERMS_OF_USE_URL         --terms-url
//   speech engine         SpeechEngine           COMPANION_SPEECH_ENGINE            --speech-engine
//   embedded location:
//     country             EmbeddedCountry        COMPANION_EMBEDDED_COUNTRY         --embedded-country
//     country code        EmbeddedCountryCode    COMPANION_EMBEDDED_COUNTRY_CODE    --embedded-country-code
//     time zone           EmbeddedTimeZone       COMPANION_EMBEDDED_TIME_ZONE       --embedded-time-zone
//   embedded chat:
//     chat server         ChatServerUrl          COMPANION_CHAT_SERVER_URL          --chat-server
//     chat model          ChatModel              COMPANION_CHAT_MODEL               --chat-model
//   OpenAI-compatible speech (--speech-engine openai):
//     speech server       SpeechServerUrl        COMPANION_SPEECH_SERVER_URL        --speech-server
//     speech model        SpeechModel            COMPANION_SPEECH_MODEL             --speech-model
//     transcription srv.  TranscriptionServerUrl COMPANION_TRANSCRIPTION_SERVER_URL --transcription-server
//     transcription model TranscriptionModel     COMPANION_TRANSCRIPTION_MODEL      --transcription-model
//   cloud speech service (--speech-engine cloud):
//     its address         CloudSpeechUrl         COMPANION_CLOUD_SPEECH_URL         --cloud-speech-url
//     embedded region     CloudSpeechRegion      COMPANION_CLOUD_SPEECH_REGION      --cloud-speech-region
//   the settings file     -                      COMPANION_SETTINGS_FILE            --settings
//
// Keys come from environment variables only, so that they never show in a process list or lie in
// a settings file: COMPANION_CHAT_API_KEY (sent to the chat server), COMPANION_SPEECH_SERVER_KEY
// (to the speech server), COMPANION_TRANSCRIPTION_SERVER_KEY (to a transcription server of its own;
// without one, recognition goes to the speech server with its key) and COMPANION_SPEECH_API_KEY
// (the cloud speech key the embedded backend hands out). They are held in memory only and are
// never printed, not even in an error.
//
// The settings file is a JSON object with the keys above (all optional). An empty environment
// variable counts as unset. Addresses are http or https URLs without a user name or password; the
// backend origin carries the player's access token and the engine servers a key and what the user
// says, so they must be https unless they are loopback hosts. The speech engine is "local"
// (espeak-ng and pocketsphinx), "cloud" (the cloud speech service in the region the backend names)
// or "openai" (an OpenAI-compatible speech server, which needs a speech server). The cloud address
// is an origin (scheme, host, port) that replaces the region's hosts. A chat server and a cloud
// region configure the embedded backend, so they cannot go with a configured backend; the cloud
// engine with the embedded backend needs the region and its key.
//
// The embedded default configures nothing: the app then runs companion-backend in-process on
// loopback, and Completed() points every address at it (its "/json" geolocation stand-in, its
// "/oauth2/v3/certs" probe, "/privacy" and "/terms"), with the local speech engines and the builtin
// responder. Addresses left unset beside a configured backend point at that backend the same way.
// The embedded backend's geolocation stand-in answers the embedded location (a country name, a
// two-letter code, upper-cased, and a time zone name); unset, the country is unknown and the
// prompts name none.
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

enum class SpeechEngineChoice { Local, Cloud, OpenAi };

class DeploymentSettings {
public:
    static constexpr const char* ChatKeyVariable = "COMPANION_CHAT_API_KEY";
    static constexpr const char* SpeechServerKeyVariable = "COMPANION_SPEECH_SERVER_KEY";
    static constexpr const char* TranscriptionServerKeyVariable = "COMPANION_TRANSCRIPTION_SERVER_KEY";
    static constexpr const char* CloudSpeechKeyVariable = "COMPANION_SPEECH_API_KEY";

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
    // Base addresses without a trailing "/" (".../v1").
    std::optional<std::string> ChatServerUrl;
    std::optional<std::string> ChatModel;
    std::optional<std::string> SpeechServerUrl;
    std::optional<std::string> SpeechModel;
    std::optional<std::string> TranscriptionServerUrl;
    std::optional<std::string> TranscriptionModel;
    // An origin without a trailing "/".
    std::optional<std::string> CloudSpeechUrl;
    std::optional<std::string> CloudSpeechRegion;
    // Secrets, from the environment only.
    std::optional<std::string> ChatApiKey;
    std::optional<std::string> SpeechServerKey;
    std::optional<std::string> TranscriptionServerKey;
    std::optional<std::string> CloudSpeechKey;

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
        std::optional<std::string> chatServer;
        std::optional<std::string> chatModel;
        std::optional<std::string> speechServer;
        std::optional<std::string> speechModel;
        std::optional<std::string> transcriptionServer;
        std::optional<std::string> transcriptionModel;
        std::optional<std::string> cloudSpeechUrl;
        std::optional<std::string> cloudSpeechRegion;
        std::optional<std::string> settingsFile;
    };

    // Looks an environment variable up; absent when it is not set.
    using Environment = std::function<std::optional<std::string>(const std::string& name)>;
    static Environment ProcessEnvironment();

    // Adds the deployment flags to the app's command line; they fill `flags` when it parses.
    static void AddFlags(CLI::App& app, Flags& flags);
    // The settings file (named by --settings, else by COMPANION_SETTINGS_FILE), then the
    // environment (with the keys), then the flags; then the settings are checked together. Throws
    // DeploymentSettingsError.
    static DeploymentSettings Load(const Flags& flags, const Environment& environment);
    static DeploymentSettings ReadFile(const std::filesystem::path& path);
    // What ReadFile makes of the file's content; `where` names the file in the errors.
    static DeploymentSettings Parse(std::string_view content, const std::string& where);

    bool UsesEmbeddedBackend() const { return !BackendServerUrl.has_value(); }
    // Every address present: the backend is the configured one or else the embedded backend at
    // embeddedBackendUrl; the other addresses default to that backend's routes.
    DeploymentSettings Completed(const std::string& embeddedBackendUrl) const;

    friend bool operator==(const DeploymentSettings&, const DeploymentSettings&) = default;
};

}  // namespace companion
