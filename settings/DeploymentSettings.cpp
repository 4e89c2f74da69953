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
};
COMPANION_JSON_RECORD(SettingsFile, BackendServerUrl, GeolocationEndpoint, ConnectivityProbeUrl, PrivacyPolicyUrl,
                      TermsOfUseUrl, SpeechEngine, EmbeddedCountry, EmbeddedCountryCode, EmbeddedTimeZone)

enum class Setting { Backend, Geolocation, Probe, Privacy, Terms, Speech, Country, CountryCode, TimeZone };

struct Names {
    Setting setting;
    const char* fileKey;
    const char* variable;
    const char* flag;
};

constexpr Names kNames[] = {
    {Setting::Backend, "BackendServerUrl", "COMPANION_BACKEND_SERVER_URL", "--backend-url"},
    {Setting::Geolocation, "GeolocationEndpoint", "COMPANION_GEOLOCATION_ENDPOINT", "--geolocation-url"},
    {Setting::Probe, "ConnectivityProbeUrl", "COMPANION_CONNECTIVITY_PROBE_URL", "--probe-url"},
    {Setting::Privacy, "PrivacyPolicyUrl", "COMPANION_PRIVACY_POLICY_URL", "--privacy-url"},
    {Setting::Terms, "TermsOfUseUrl", "COMPANION_TERMS_OF_USE_URL", "--terms-url"},
    {Setting::Speech, "SpeechEngine", "COMPANION_SPEECH_ENGINE", "--speech-engine"},
    {Setting::Country, "EmbeddedCountry", "COMPANION_EMBEDDED_COUNTRY", "--embedded-country"},
    {Setting::CountryCode, "EmbeddedCountryCode", "COMPANION_EMBEDDED_COUNTRY_CODE", "--embedded-country-code"},
    {Setting::TimeZone, "EmbeddedTimeZone", "COMPANION_EMBEDDED_TIME_ZONE", "--embedded-time-zone"},
};
// A country's name goes into the chat prompts: a line of plain text.
constexpr std::size_t kLongestCountryName = 100;
constexpr const char* kSettingsFileVariable = "COMPANION_SETTINGS_FILE";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Loopback is an IP literal in 127.0.0.0/8, ::1, or exactly "localhost": a name such as
// "127.0.0.1.example.invalid" resolves anywhere, and the token would cross the network in clear.
bool IsLoopbackHost(const std::string& host) {
    if (Lower(host) == "localhost") return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        const std::string literal = host.substr(1, host.size() - 2);
        in6_addr address{};
        return ::inet_pton(AF_INET6, literal.c_str(), &address) == 1 && IN6_IS_ADDR_LOOPBACK(&address);
    }
    in_addr address{};
    // inet_pton takes only the dotted quad, so "127.1" or "0x7f.0.0.1" are names here, not addresses.
    return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

[[noreturn]] void Refuse(const std::string& where, const std::string& problem) {
    throw DeploymentSettingsError(where + ": " + problem);
}

// Checks an address; returns it as it is used (the backend origin without a trailing "/").
std::string CheckedUrl(const std::string& where, std::string value, bool isBackend) {
    if (value.empty()) Refuse(where, "must not be empty");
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
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) Refuse(where, "has no host: \"" + value + "\"");
    if (!isBackend) return value;

    if (value.find_first_of("?#") != std::string::npos)
        Refuse(where, "must be an origin without a query: \"" + value + "\"");
    if (!https && !IsLoopbackHost(host)) {
        Refuse(where,
               "must use https (the access token travels to it), unless it is a loopback address: \"" + value + "\"");
    }
    while (value.size() > authorityStart && value.back() == '/') value.pop_back();
    return value;
}

SpeechEngineChoice CheckedSpeechEngine(const std::string& where, const std::string& value) {
    if (value == "local") return SpeechEngineChoice::Local;
    if (value == "cloud") return SpeechEngineChoice::Cloud;
    Refuse(where, "must be \"local\" or \"cloud\", not \"" + value + "\"");
}

std::string CheckedCountry(const std::string& where, const std::string& value) {
    if (value.empty() || value.size() > kLongestCountryName) Refuse(where, "must be a country name of 1 to 100 bytes");
    if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
        Refuse(where, "must not contain control characters");
    }
    return value;
}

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
    const bool named =
        !value.empty() && value.size() <= 64 && std::isalpha(static_cast<unsigned char>(value.front())) &&
        std::all_of(value.begin(), value.end(),
                    [](unsigned char c) { return std::isalnum(c) || c == '/' || c == '_' || c == '-' || c == '+'; }) &&
        value.find("//") == std::string::npos && value.back() != '/';
    if (!named) Refuse(where, "must be a time zone name such as \"Europe/Madrid\", not \"" + value + "\"");
    return value;
}

void Apply(DeploymentSettings& settings, Setting setting, const std::string& where, const std::string& value) {
    switch (setting) {
        case Setting::Backend:
            settings.BackendServerUrl = CheckedUrl(where, value, true);
            break;
        case Setting::Geolocation:
            settings.GeolocationEndpoint = CheckedUrl(where, value, false);
            break;
        case Setting::Probe:
            settings.ConnectivityProbeUrl = CheckedUrl(where, value, false);
            break;
        case Setting::Privacy:
            settings.PrivacyPolicyUrl = CheckedUrl(where, value, false);
            break;
        case Setting::Terms:
            settings.TermsOfUseUrl = CheckedUrl(where, value, false);
            break;
        case Setting::Speech:
            settings.SpeechEngine = CheckedSpeechEngine(where, value);
            break;
        case Setting::Country:
            settings.EmbeddedCountry = CheckedCountry(where, value);
            break;
        case Setting::CountryCode:
            settings.EmbeddedCountryCode = CheckedCountryCode(where, value);
            break;
        case Setting::TimeZone:
            settings.EmbeddedTimeZone = CheckedTimeZone(where, value);
            break;
    }
}

const std::optional<std::string>& FlagOf(const DeploymentSettings::Flags& flags, Setting setting) {
    switch (setting) {
        case Setting::Backend:
            return flags.backendUrl;
        case Setting::Geolocation:
            return flags.geolocationUrl;
        case Setting::Probe:
            return flags.probeUrl;
        case Setting::Privacy:
            return flags.privacyUrl;
        case Setting::Terms:
            return flags.termsUrl;
        case Setting::Country:
            return flags.embeddedCountry;
        case Setting::CountryCode:
            return flags.embeddedCountryCode;
        case Setting::TimeZone:
            return flags.embeddedTimeZone;
        case Setting::Speech:
            break;
    }
    return flags.speechEngine;
}

const std::optional<std::string>& FileValueOf(const SettingsFile& file, Setting setting) {
    switch (setting) {
        case Setting::Backend:
            return file.BackendServerUrl;
        case Setting::Geolocation:
            return file.GeolocationEndpoint;
        case Setting::Probe:
            return file.ConnectivityProbeUrl;
        case Setting::Privacy:
            return file.PrivacyPolicyUrl;
        case Setting::Terms:
            return file.TermsOfUseUrl;
        case Setting::Country:
            return file.EmbeddedCountry;
        case Setting::CountryCode:
            return file.EmbeddedCountryCode;
        case Setting::TimeZone:
            return file.EmbeddedTimeZone;
        case Setting::Speech:
            break;
    }
    return file.SpeechEngine;
}

}  // namespace

DeploymentSettings::Environment DeploymentSettings::ProcessEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

void DeploymentSettings::AddFlags(CLI::App& app, Flags& flags) {
    auto add = [&app](const char* flag, std::optional<std::string>& into, const char* help) {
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
    add("--speech-engine", flags.speechEngine, "Speech engines: local or cloud");
    add("--embedded-country", flags.embeddedCountry,
        "The embedded backend's answer to where the user is: a country name (default: unknown)");
    add("--embedded-country-code", flags.embeddedCountryCode, "The embedded backend's country code, two letters");
    add("--embedded-time-zone", flags.embeddedTimeZone, "The embedded backend's time zone, e.g. Europe/Madrid");
}

DeploymentSettings DeploymentSettings::ReadFile(const std::filesystem::path& path) {
    const std::string where = "the settings file " + path.string();
    std::string content;
    try {
        content = BoundedFile::Read(path, BoundedFile::kInputFileLimit);
    } catch (const std::runtime_error& problem) {
        Refuse(where, problem.what());
    }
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
        if (const auto& value = FileValueOf(file, names.setting)) {
            Apply(settings, names.setting, where + ", key " + names.fileKey, *value);
        }
    }
    return settings;
}

DeploymentSettings DeploymentSettings::Load(const Flags& flags, const Environment& environment) {
    auto variable = [&](const char* name) -> std::optional<std::string> {
        auto value = environment ? environment(name) : std::nullopt;
        if (value && value->empty()) return std::nullopt;
        return value;
    };

    DeploymentSettings settings;
    const auto file = flags.settingsFile ? flags.settingsFile : variable(kSettingsFileVariable);
    if (file) settings = ReadFile(*file);
    for (const auto& names : kNames) {
        if (auto value = variable(names.variable)) {
            Apply(settings, names.setting, std::string("the environment variable ") + names.variable, *value);
        }
    }
    for (const auto& names : kNames) {
        if (const auto& value = FlagOf(flags, names.setting)) {
            Apply(settings, names.setting, std::string("the flag ") + names.flag, *value);
        }
    }
    return settings;
}

DeploymentSettings DeploymentSettings::Completed(const std::string& embeddedBackendUrl) const {
    DeploymentSettings done = *this;
    if (!done.BackendServerUrl)
        done.BackendServerUrl = CheckedUrl("the embedded backend address", embeddedBackendUrl, true);
    const std::string& base = *done.BackendServerUrl;
    if (!done.GeolocationEndpoint) done.GeolocationEndpoint = base + "/json";
    if (!done.ConnectivityProbeUrl) done.ConnectivityProbeUrl = base + "/oauth2/v3/certs";
    if (!done.PrivacyPolicyUrl) done.PrivacyPolicyUrl = base + "/privacy";
    if (!done.TermsOfUseUrl) done.TermsOfUseUrl = base + "/terms";
    if (!done.SpeechEngine) done.SpeechEngine = SpeechEngineChoice::Local;
    return done;
}

}  // namespace companion
