/*
 * Builds one checked DeploymentSettings out of up to three layers of raw text. The table kNames
 * ties each setting's file key, environment variable and flag to a function that checks the text
 * and stores the result, and Load walks it for the file, then the environment, then the flags, so
 * a later layer overwrites an earlier one. Secret keys bypass the table and are read from the
 * environment alone. A value is checked as it is applied, so a bad one fails the load even if a
 * later layer would replace it. Rules between settings run at the end of Load, and Completed fills
 * in defaults afterwards.
 */
#include "settings/DeploymentSettings.h"

#include <CLI/CLI.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/json/Json.h"
#include "settings/BoundedFile.h"
#include "settings/DeploymentSettingsError.h"

namespace companion {
namespace {

// The file's values as raw strings, before any check. A new setting needs a member here, an entry
// in the record list below, a row in kNames, members in DeploymentSettings and its Flags, and a
// line in AddFlags.
struct SettingsFile {
    std::optional<std::string> BackendServerUrl;
    std::optional<std::string> GeolocationEndpoint;
    std::optional<std::string> ConnectivityProbeUrl;
    std::optional<std::string> PrivacyPolicyUrl;
    std::optional<std::string> TermsOfUseUrl;
    std::optional<std::string> SpeechEngine;
    std::optional<std::string> EmbeddedCountry;
    std::optional<std::string> EmbeddedCountryCode;
    std::optional<std::string> EmbeddedTimeZone;
    std::optional<std::string> ChatServerUrl;
    std::optional<std::string> ChatModel;
    std::optional<std::string> SpeechServerUrl;
    std::optional<std::string> SpeechModel;
    std::optional<std::string> TranscriptionServerUrl;
    std::optional<std::string> TranscriptionModel;
    std::optional<std::string> CloudSpeechUrl;
    std::optional<std::string> CloudSpeechRegion;
};
COMPANION_JSON_RECORD(SettingsFile, BackendServerUrl, GeolocationEndpoint, ConnectivityProbeUrl, PrivacyPolicyUrl,
                      TermsOfUseUrl, SpeechEngine, EmbeddedCountry, EmbeddedCountryCode, EmbeddedTimeZone,
                      ChatServerUrl, ChatModel, SpeechServerUrl, SpeechModel, TranscriptionServerUrl,
                      TranscriptionModel, CloudSpeechUrl, CloudSpeechRegion)

using Apply = void (*)(DeploymentSettings& settings, const std::string& where, const std::string& value);

// One row of kNames. The two member pointers say where the raw text lies in a SettingsFile and in
// the parsed Flags, so the same loop body serves every setting; apply gets the text together with
// a description of its source for the error.
struct Names {
    const char* fileKey;
    const char* variable;
    const char* flag;
    std::optional<std::string> SettingsFile::*file;
    std::optional<std::string> DeploymentSettings::Flags::*flagValue;
    Apply apply;
};

// A country's name goes into the chat prompts: a line of plain text.
constexpr std::size_t kLongestCountryName = 100;
// Counted in bytes, not characters. The messages in CheckedModel and CheckedKey spell out 200 and
// 4096, so a changed limit needs its message changed too.
constexpr std::size_t kLongestModelName = 200;
constexpr std::size_t kLongestKey = 4096;
constexpr const char* kSettingsFileVariable = "COMPANION_SETTINGS_FILE";

// Used for comparisons, not for what is stored. The lambda takes unsigned char because
// std::tolower is undefined for negative values, which a plain char above 0x7F can be.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Loopback is an IP literal in 127.0.0.0/8, ::1, or exactly "localhost": a name such as
// "127.0.0.1.example.invalid" resolves anywhere, and the token would cross the network in clear.
bool IsLoopbackHost(const std::string& host) {
    // Host names ignore case, so "LocalHost" counts as well.
    if (Lower(host) == "localhost") return true;
    // CheckedUrl leaves the brackets on an IPv6 host: "[::1]" has 5 characters, and substr(1, 3)
    // gives "::1". Requiring more than 2 characters rules out an empty "[]".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        const std::string literal = host.substr(1, host.size() - 2);
        in6_addr address{};
        return ::inet_pton(AF_INET6, literal.c_str(), &address) == 1 && IN6_IS_ADDR_LOOPBACK(&address);
    }
    in_addr address{};
    // inet_pton takes only the dotted quad, so "127.1" or "0x7f.0.0.1" are names here, not addresses.
    return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

// The message reads, for example, "the flag --chat-model: must not contain ...". Being noreturn,
// it lets a checker such as CheckedSpeechEngine end in a refusal without a return value.
[[noreturn]] void Refuse(const std::string& where, const std::string& problem) {
    throw DeploymentSettingsError(where + ": " + problem);
}

// What an address is for decides how strictly it is checked.
enum class UrlUse {
    // A page or endpoint that carries nothing secret.
    Plain,
    // The backend: an origin that the access token travels to.
    Backend,
    // A chat or speech server: a base address that a key and what the user says travel to.
    Server,
    // The cloud speech service: an origin that replaces the region's hosts; the speech key travels.
    Origin,
};

// Checks an address; returns it as it is used (a backend, server or origin without a trailing "/").
std::string CheckedUrl(const std::string& where, std::string value, UrlUse use) {
    // Load drops empty environment variables before they get here, so this meets an empty string
    // given in the file or as a flag.
    if (value.empty()) Refuse(where, "must not be empty");
    // Comes before the messages that quote the value, so those cannot carry a line break into the
    // output. Bytes above 0x7F pass.
    if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) {
        Refuse(where, "must not contain spaces or control characters");
    }
    const auto lower = Lower(value);
    const bool https = lower.rfind("https://", 0) == 0;
    if (!https && lower.rfind("http://", 0) != 0)
        Refuse(where, "must be an http or https address, not \"" + value + "\"");
    const auto authorityStart = value.find("://") + 3;
    const auto authorityEnd = value.find_first_of("/?#", authorityStart);
    const auto authority = value.substr(
        authorityStart, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - authorityStart);
    // Not quoted: it would be a password in a log.
    if (authority.find('@') != std::string::npos) Refuse(where, "must not carry a user name or password");
    std::string host = authority;
    if (!host.empty() && host.front() == '[') {
        // Cuts at the bracket because an IPv6 address contains colons itself: "[::1]:8080" gives
        // "[::1]". With no closing bracket, find returns npos, npos + 1 wraps to 0, and the empty
        // host is refused below.
        host = host.substr(0, host.find(']') + 1);
    } else {
        // Without a port, find returns npos and the whole authority is kept; ":8080" alone leaves
        // an empty host.
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) Refuse(where, "has no host: \"" + value + "\"");
    // A plain address is returned as given: its path, query and trailing slash stay, and http is
    // allowed to any host.
    if (use == UrlUse::Plain) return value;

    // Paths get appended to such an address, as Completed does with "/json"; after a "?" or "#"
    // they would become part of the query or fragment.
    if (value.find_first_of("?#") != std::string::npos) {
        Refuse(where, std::string(use == UrlUse::Server ? "must be a base address" : "must be an origin") +
                          " without a query: \"" + value + "\"");
    }
    if (!https && !IsLoopbackHost(host)) {
        const char* travels = use == UrlUse::Backend  ? "the access token travels to it"
                              : use == UrlUse::Server ? "its key and what the user says travel to it"
                                                      : "the speech key travels to it";
        Refuse(where,
               std::string("must use https (") + travels + "), unless it is a loopback address: \"" + value + "\"");
    }
    while (value.size() > authorityStart && value.back() == '/') value.pop_back();
    if (use == UrlUse::Origin && value.find('/', authorityStart) != std::string::npos) {
        Refuse(where, "must be an origin (scheme, host and port) without a path: \"" + value + "\"");
    }
    return value;
}

// The match is exact, so "Local" is refused.
SpeechEngineChoice CheckedSpeechEngine(const std::string& where, const std::string& value) {
    if (value == "local") return SpeechEngineChoice::Local;
    if (value == "cloud") return SpeechEngineChoice::Cloud;
    if (value == "openai") return SpeechEngineChoice::OpenAi;
    Refuse(where, "must be \"local\", \"cloud\" or \"openai\", not \"" + value + "\"");
}

std::string CheckedCountry(const std::string& where, const std::string& value) {
    if (value.empty() || value.size() > kLongestCountryName) Refuse(where, "must be a country name of 1 to 100 bytes");
    // The space is allowed here, unlike in the other checks, since country names contain it. Bytes
    // above 0x7F pass too, so a name in UTF-8 works, with its length counted in bytes.
    if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
        Refuse(where, "must not contain control characters");
    }
    return value;
}

// Checks the form only, not whether the country exists. "es" is stored as "ES", so code comparing
// the setting can rely on upper case.
std::string CheckedCountryCode(const std::string& where, const std::string& value) {
    if (value.size() != 2 ||
        !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isalpha(c); })) {
        Refuse(where, "must be a two-letter country code (\"ES\"), not \"" + value + "\"");
    }
    std::string upper = value;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// A time zone database name: "Europe/Madrid", "America/Argentina/Buenos_Aires", "UTC", "Etc/GMT+3".
std::string CheckedTimeZone(const std::string& where, const std::string& value) {
    // Also a check of form, with no lookup in a time zone database. The emptiness test must come
    // first, because front() and back() need a character. "/Madrid", "Europe/" and
    // "Europe//Madrid" all fail, and since a dot is not allowed, so does "../x".
    const bool named =
        !value.empty() && value.size() <= 64 && std::isalpha(static_cast<unsigned char>(value.front())) &&
        std::all_of(value.begin(), value.end(),
                    [](unsigned char c) { return std::isalnum(c) || c == '/' || c == '_' || c == '-' || c == '+'; }) &&
        value.find("//") == std::string::npos && value.back() != '/';
    if (!named) Refuse(where, "must be a time zone name such as \"Europe/Madrid\", not \"" + value + "\"");
    return value;
}

// A model name goes into a JSON body: "llama3.2", "gpt-4o-mini-tts", "Systran/faster-whisper-small".
std::string CheckedModel(const std::string& where, const std::string& value) {
    if (value.empty() || value.size() > kLongestModelName) Refuse(where, "must be a model name of 1 to 200 bytes");
    // Slashes, colons and dots pass, as model names use them; the space does not.
    if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) {
        Refuse(where, "must not contain spaces or control characters");
    }
    return value;
}

// The region names a host ("westeurope" in https://westeurope.stt.speech.microsoft.com), so it may
// hold nothing that could change which host that is.
std::string CheckedRegion(const std::string& where, const std::string& value) {
    // Without dots, slashes, colons or "@" the region stays a single label of the host name, and
    // 63 is the longest a DNS label may be. Letter case is kept.
    const bool named =
        !value.empty() && value.size() <= 63 && value.front() != '-' && value.back() != '-' &&
        std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; });
    if (!named) Refuse(where, "must be a region name of letters, digits and hyphens, not \"" + value + "\"");
    if (value == "local") Refuse(where, "names a cloud region; \"local\" is the local engines (--speech-engine local)");
    return value;
}

// A key goes into a request header; it is never quoted, not even when it is refused.
std::string CheckedKey(const std::string& variable, const std::string& value) {
    if (value.size() > kLongestKey)
        Refuse("the environment variable " + std::string(variable), "is longer than 4096 bytes");
    // The range up to 0x20 includes carriage return and line feed, which would end the header line
    // the key is sent in.
    if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) {
        Refuse("the environment variable " + std::string(variable), "must not contain spaces or control characters");
    }
    return value;
}

using Field = std::optional<std::string> DeploymentSettings::*;

// The field and the use are template arguments so that each instantiation is a plain function
// matching Apply, which a lambda with captures could not be.
template <Field field, UrlUse use>
void SetUrl(DeploymentSettings& settings, const std::string& where, const std::string& value) {
    settings.*field = CheckedUrl(where, value, use);
}

// The same for settings whose checker takes the source and the text and returns the string to
// store.
template <Field field, std::string (*check)(const std::string&, const std::string&)>
void SetChecked(DeploymentSettings& settings, const std::string& where, const std::string& value) {
    // The check runs before the assignment, so a refused value leaves the field as it was.
    settings.*field = check(where, value);
}

// Needs its own setter because the setting holds an enum, not a string as Field requires.
void SetSpeechEngine(DeploymentSettings& settings, const std::string& where, const std::string& value) {
    settings.SpeechEngine = CheckedSpeechEngine(where, value);
}

using D = DeploymentSettings;
using F = DeploymentSettings::Flags;
using S = SettingsFile;

// The flag text here is used in error messages, while AddFlags registers the flags with its own
// literals, so the two must agree. A flag added there without a row here would be parsed and then
// have no effect; --settings is the exception, since Load handles it directly. Row order decides
// which of several bad values in one source is reported first.
const Names kNames[] = {
    {"BackendServerUrl", "COMPANION_BACKEND_SERVER_URL", "--backend-url", &S::BackendServerUrl, &F::backendUrl,
     &SetUrl<&D::BackendServerUrl, UrlUse::Backend>},
    {"GeolocationEndpoint", "COMPANION_GEOLOCATION_ENDPOINT", "--geolocation-url", &S::GeolocationEndpoint,
     &F::geolocationUrl, &SetUrl<&D::GeolocationEndpoint, UrlUse::Plain>},
    {"ConnectivityProbeUrl", "COMPANION_CONNECTIVITY_PROBE_URL", "--probe-url", &S::ConnectivityProbeUrl, &F::probeUrl,
     &SetUrl<&D::ConnectivityProbeUrl, UrlUse::Plain>},
    {"PrivacyPolicyUrl", "COMPANION_PRIVACY_POLICY_URL", "--privacy-url", &S::PrivacyPolicyUrl, &F::privacyUrl,
     &SetUrl<&D::PrivacyPolicyUrl, UrlUse::Plain>},
    {"TermsOfUseUrl", "COMPANION_TERMS_OF_USE_URL", "--terms-url", &S::TermsOfUseUrl, &F::termsUrl,
     &SetUrl<&D::TermsOfUseUrl, UrlUse::Plain>},
    {"SpeechEngine", "COMPANION_SPEECH_ENGINE", "--speech-engine", &S::SpeechEngine, &F::speechEngine,
     &SetSpeechEngine},
    {"EmbeddedCountry", "COMPANION_EMBEDDED_COUNTRY", "--embedded-country", &S::EmbeddedCountry, &F::embeddedCountry,
     &SetChecked<&D::EmbeddedCountry, &CheckedCountry>},
    {"EmbeddedCountryCode", "COMPANION_EMBEDDED_COUNTRY_CODE", "--embedded-country-code", &S::EmbeddedCountryCode,
     &F::embeddedCountryCode, &SetChecked<&D::EmbeddedCountryCode, &CheckedCountryCode>},
    {"EmbeddedTimeZone", "COMPANION_EMBEDDED_TIME_ZONE", "--embedded-time-zone", &S::EmbeddedTimeZone,
     &F::embeddedTimeZone, &SetChecked<&D::EmbeddedTimeZone, &CheckedTimeZone>},
    {"ChatServerUrl", "COMPANION_CHAT_SERVER_URL", "--chat-server", &S::ChatServerUrl, &F::chatServer,
     &SetUrl<&D::ChatServerUrl, UrlUse::Server>},
    {"ChatModel", "COMPANION_CHAT_MODEL", "--chat-model", &S::ChatModel, &F::chatModel,
     &SetChecked<&D::ChatModel, &CheckedModel>},
    {"SpeechServerUrl", "COMPANION_SPEECH_SERVER_URL", "--speech-server", &S::SpeechServerUrl, &F::speechServer,
     &SetUrl<&D::SpeechServerUrl, UrlUse::Server>},
    {"SpeechModel", "COMPANION_SPEECH_MODEL", "--speech-model", &S::SpeechModel, &F::speechModel,
     &SetChecked<&D::SpeechModel, &CheckedModel>},
    {"TranscriptionServerUrl", "COMPANION_TRANSCRIPTION_SERVER_URL", "--transcription-server",
     &S::TranscriptionServerUrl, &F::transcriptionServer, &SetUrl<&D::TranscriptionServerUrl, UrlUse::Server>},
    {"TranscriptionModel", "COMPANION_TRANSCRIPTION_MODEL", "--transcription-model", &S::TranscriptionModel,
     &F::transcriptionModel, &SetChecked<&D::TranscriptionModel, &CheckedModel>},
    {"CloudSpeechUrl", "COMPANION_CLOUD_SPEECH_URL", "--cloud-speech-url", &S::CloudSpeechUrl, &F::cloudSpeechUrl,
     &SetUrl<&D::CloudSpeechUrl, UrlUse::Origin>},
    {"CloudSpeechRegion", "COMPANION_CLOUD_SPEECH_REGION", "--cloud-speech-region", &S::CloudSpeechRegion,
     &F::cloudSpeechRegion, &SetChecked<&D::CloudSpeechRegion, &CheckedRegion>},
};

// The settings that only make sense together, checked once every source is in.
void CheckTogether(const DeploymentSettings& settings) {
    // Stands before the split on the backend because the user's own speech server is needed with
    // either kind.
    if (settings.SpeechEngine == SpeechEngineChoice::OpenAi && !settings.SpeechServerUrl) {
        throw DeploymentSettingsError(
            "--speech-engine openai needs an OpenAI-compatible speech server: --speech-server URL (or SpeechServerUrl, "
            "COMPANION_SPEECH_SERVER_URL)");
    }
    // Only an explicit cloud choice needs the region and key: an unset engine becomes local in
    // Completed. A region given without the cloud engine is accepted here.
    if (settings.UsesEmbeddedBackend()) {
        if (settings.SpeechEngine == SpeechEngineChoice::Cloud && !settings.CloudSpeechRegion) {
            throw DeploymentSettingsError(
                "--speech-engine cloud with the embedded backend needs the service's region: --cloud-speech-region "
                "REGION (or CloudSpeechRegion, COMPANION_CLOUD_SPEECH_REGION), and its key in " +
                std::string(DeploymentSettings::CloudSpeechKeyVariable));
        }
        if (settings.SpeechEngine == SpeechEngineChoice::Cloud && !settings.CloudSpeechKey) {
            throw DeploymentSettingsError(
                "--speech-engine cloud with the embedded backend needs the service's key in " +
                std::string(DeploymentSettings::CloudSpeechKeyVariable));
        }
        return;
    }
    // A configured backend answers chats and names the speech region itself.
    if (settings.ChatServerUrl) {
        // Refused rather than ignored, so that nobody believes their chat server is in use when
        // the configured backend answers. CloudSpeechUrl has no such rule and goes with either
        // backend.
        throw DeploymentSettingsError(
            "a chat server (--chat-server, ChatServerUrl, COMPANION_CHAT_SERVER_URL) is the embedded backend's; a "
            "configured backend (--backend-url) answers chats with its own");
    }
    if (settings.CloudSpeechRegion) {
        throw DeploymentSettingsError(
            "a cloud speech region (--cloud-speech-region, CloudSpeechRegion, COMPANION_CLOUD_SPEECH_REGION) is the "
            "embedded backend's; a configured backend (--backend-url) names the region itself");
    }
}

}  // namespace

// Handed out as a function so that Load can be given another lookup instead. The value is copied
// because later changes to the environment may overwrite what getenv points to. An empty variable
// comes back as an empty string; Load is what treats it as unset.
DeploymentSettings::Environment DeploymentSettings::ProcessEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

// Stores raw text without checking it; Load does that. The callbacks keep references into flags,
// so that object must stay alive and in place until the command line has been parsed.
void DeploymentSettings::AddFlags(CLI::App& app, Flags& flags) {
    auto add = [&app](const char* flag, std::optional<std::string>& into, const char* help) {
        // The callback runs when the option is given, so a flag left out stays an empty optional
        // and does not override the earlier sources.
        app.add_option_function<std::string>(
            flag, [&into](const std::string& value) { into = value; }, help);
    };
    add("--settings", flags.settingsFile,
        "Deployment settings file (JSON, a regular file of at most 1 MiB); also COMPANION_SETTINGS_FILE");
    add("--backend-url", flags.backendUrl, "Backend origin; unset runs the backend in-process on loopback");
    add("--geolocation-url", flags.geolocationUrl, "IP-geolocation endpoint");
    add("--probe-url", flags.probeUrl, "Connectivity probe address");
    add("--privacy-url", flags.privacyUrl, "Privacy policy page");
    add("--terms-url", flags.termsUrl, "Terms of use page");
    add("--speech-engine", flags.speechEngine,
        "Speech engines: local (espeak-ng, pocketsphinx), cloud (the cloud speech service) or openai (an "
        "OpenAI-compatible speech server, --speech-server)");
    add("--embedded-country", flags.embeddedCountry,
        "The embedded backend's answer to where the user is: a country name (default: unknown)");
    add("--embedded-country-code", flags.embeddedCountryCode, "The embedded backend's country code, two letters");
    add("--embedded-time-zone", flags.embeddedTimeZone, "The embedded backend's time zone, e.g. Europe/Madrid");
    add("--chat-server", flags.chatServer,
        "OpenAI-compatible chat server the embedded backend answers with, a base address such as "
        "http://127.0.0.1:11434/v1 (key: COMPANION_CHAT_API_KEY); unset: the builtin responder");
    // The default named in the help is not filled in by this class: ChatModel stays unset even
    // after Completed, and the same goes for the speech and transcription models.
    add("--chat-model", flags.chatModel, "Model the chat server answers with (default gpt-4o-mini)");
    add("--speech-server", flags.speechServer,
        "OpenAI-compatible speech server for --speech-engine openai, a base address ending in /v1: synthesis, and "
        "recognition unless --transcription-server is set (key: COMPANION_SPEECH_SERVER_KEY)");
    add("--speech-model", flags.speechModel, "Speech model of the speech server (default gpt-4o-mini-tts)");
    add("--transcription-server", flags.transcriptionServer,
        "OpenAI-compatible transcription server of its own for --speech-engine openai (key: "
        "COMPANION_TRANSCRIPTION_SERVER_KEY)");
    add("--transcription-model", flags.transcriptionModel, "Transcription model (default whisper-1)");
    add("--cloud-speech-url", flags.cloudSpeechUrl,
        "The cloud speech service's address (scheme, host and port), replacing the region's hosts: a proxy, a fake");
    add("--cloud-speech-region", flags.cloudSpeechRegion,
        "The cloud speech region the embedded backend hands out with --speech-engine cloud (key: "
        "COMPANION_SPEECH_API_KEY)");
}

// The result holds the file's layer alone, without the check of settings against each other.
DeploymentSettings DeploymentSettings::ReadFile(const std::filesystem::path& path) {
    const std::string where = "the settings file " + path.string();
    std::string content;
    try {
        // BoundedFile reports only the problem, such as "is not a regular file"; the catch puts
        // the file's path in front.
        content = BoundedFile::Read(path, BoundedFile::kInputFileLimit);
    } catch (const std::runtime_error& problem) {
        Refuse(where, problem.what());
    }
    // Outside the try block, because errors from Parse already name the file and must not be
    // prefixed twice.
    return Parse(content, where);
}

DeploymentSettings DeploymentSettings::Parse(std::string_view content, const std::string& where) {
    SettingsFile file;
    try {
        file = Json::Read<SettingsFile>(content);
    } catch (const JsonError& error) {
        Refuse(where, std::string("is not a valid settings object: ") + error.what());
    }
    DeploymentSettings settings;
    for (const auto& names : kNames) {
        // An empty string in the file is not skipped as an empty variable is: it reaches the
        // checker, which refuses it for an address, for instance. An error then reads "the
        // settings file <path>, key ChatModel: ...".
        if (const auto& value = file.*names.file) names.apply(settings, where + ", key " + names.fileKey, *value);
    }
    return settings;
}

DeploymentSettings DeploymentSettings::Load(const Flags& flags, const Environment& environment) {
    auto variable = [&](const char* name) -> std::optional<std::string> {
        // An Environment that holds no function counts as one with no variables set; calling it
        // would throw std::bad_function_call.
        auto value = environment ? environment(name) : std::nullopt;
        // An empty variable therefore cannot clear a value that came from the file.
        if (value && value->empty()) return std::nullopt;
        return value;
    };

    DeploymentSettings settings;
    // The flag wins over the variable. An empty --settings still counts as given, so it leads to a
    // failed read rather than to the variable.
    const auto file = flags.settingsFile ? flags.settingsFile : variable(kSettingsFileVariable);
    // Has to come first: it replaces the whole object and would wipe out anything applied earlier.
    if (file) settings = ReadFile(*file);
    for (const auto& names : kNames) {
        if (auto value = variable(names.variable)) {
            names.apply(settings, std::string("the environment variable ") + names.variable, *value);
        }
    }
    // Each pair names the member to fill and its variable. With no row in kNames, a key has no
    // file entry or flag that could supply it.
    for (const auto& [key, variableName] :
         {std::pair{&DeploymentSettings::ChatApiKey, ChatKeyVariable},
          std::pair{&DeploymentSettings::SpeechServerKey, SpeechServerKeyVariable},
          std::pair{&DeploymentSettings::TranscriptionServerKey, TranscriptionServerKeyVariable},
          std::pair{&DeploymentSettings::CloudSpeechKey, CloudSpeechKeyVariable}}) {
        if (auto value = variable(variableName)) settings.*key = CheckedKey(variableName, *value);
    }
    // Last, so flags win: with ChatModel "a" in the file, "b" in the environment and "c" as a
    // flag, "c" remains.
    for (const auto& names : kNames) {
        if (const auto& value = flags.*names.flagValue) {
            names.apply(settings, std::string("the flag ") + names.flag, *value);
        }
    }
    // Waits for the merged result because settings that need each other may come from different
    // sources: a file may choose the cloud engine while a flag gives its region. Checking in Parse
    // would refuse that file.
    CheckTogether(settings);
    return settings;
}

// Works on a copy and leaves this object unchanged. The result always has a backend address, so
// UsesEmbeddedBackend() is false on it; ask the original object whether the embedded backend is
// needed.
DeploymentSettings DeploymentSettings::Completed(const std::string& embeddedBackendUrl) const {
    DeploymentSettings done = *this;
    // The embedded address is checked only when it is used. Plain http is accepted because it is
    // on loopback, and the check strips a trailing slash.
    if (!done.BackendServerUrl)
        done.BackendServerUrl = CheckedUrl("the embedded backend address", embeddedBackendUrl, UrlUse::Backend);
    const std::string& base = *done.BackendServerUrl;
    if (!done.GeolocationEndpoint) done.GeolocationEndpoint = base + "/json";
    if (!done.ConnectivityProbeUrl) done.ConnectivityProbeUrl = base + "/oauth2/v3/certs";
    if (!done.PrivacyPolicyUrl) done.PrivacyPolicyUrl = base + "/privacy";
    if (!done.TermsOfUseUrl) done.TermsOfUseUrl = base + "/terms";
    if (!done.SpeechEngine) done.SpeechEngine = SpeechEngineChoice::Local;
    return done;
}

}  // namespace companion
