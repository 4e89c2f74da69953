/*
 * Turns the command line and two environment variables into one Result: options to run with, or an
 * exit code and text to end with. Parse declares the flags with CLI11, some bound straight to
 * option fields and others to locals that are converted once parsing has succeeded. The listen
 * address goes through ParseListen, whose errors end up in the same usage message as CLI11's own.
 * The environment is consulted last, through the lookup passed in, so a caller can supply its own
 * in place of ProcessEnvironment.
 */
#include "backend/BackendCommandLine.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <limits>

#include "ProjectInfo.h"
#include "backend/BackendError.h"
#include "backend/UpstreamHttpClient.h"

namespace companion {

// Splits at the last colon, because an IPv6 host holds colons itself: "[::1]:8787" gives host
// "::1" and port 8787. Host and port are written only after every check has passed, so a throw
// leaves the caller's values as they were.
void BackendCommandLine::ParseListen(const std::string& text, std::string& host, int& port) {
    const auto colon = text.rfind(':');
    // Rejecting an empty host or port here is what lets the code below call front() on the host
    // and stoi on the port.
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        throw BackendError("--listen needs HOST:PORT, got '" + text + "'");
    }
    std::string hostPart = text.substr(0, colon);
    if (hostPart.front() == '[') {
        // Three characters are the least that leave something between the brackets. A bracketed
        // host without a port, such as "[::1]", also ends here: the last colon lies inside the
        // brackets, so the host part is "[:".
        if (hostPart.size() < 3 || hostPart.back() != ']') {
            throw BackendError("--listen: an IPv6 host is written in brackets, as [::1]:8787");
        }
        hostPart = hostPart.substr(1, hostPart.size() - 2);
    } else if (hostPart.find(':') != std::string::npos) {
        // Without brackets the split would be ambiguous: "::1:8787" could be host "::1" with a
        // port, or an address alone.
        throw BackendError("--listen: an IPv6 host is written in brackets, as [::1]:8787");
    }
    const std::string portPart = text.substr(colon + 1);
    // Digits only shuts out signs and spaces, which stoi would accept. The limit of five
    // characters keeps the number at 99999 or less, so stoi cannot overflow, and the range test
    // below does the rest.
    if (portPart.find_first_not_of("0123456789") != std::string::npos || portPart.size() > 5) {
        throw BackendError("--listen: the port must be a number from 0 to 65535, got '" + portPart + "'");
    }
    const int number = std::stoi(portPart);
    if (number > 65535) {
        throw BackendError("--listen: the port must be a number from 0 to 65535, got '" + portPart + "'");
    }
    host = hostPart;
    port = number;
}

// A variable that is set but empty yields an empty string, not nullopt. Parse treats both alike,
// as no key.
BackendCommandLine::Environment BackendCommandLine::ProcessEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name.c_str())) {
            return std::string(value);
        }
        return std::nullopt;
    };
}

// Reports bad input through exitCode and message instead of throwing. Flags bound to option fields
// are written while parsing runs, so on an early return the options may be half filled; check
// exitCode before using them.
BackendCommandLine::Result BackendCommandLine::Parse(const std::vector<std::string>& args,
                                                     const Environment& environment) {
    Result result;
    BackendOptions& options = result.options;
    // An untouched copy that supplies the starting values of the locals below, so the defaults of
    // timeouts, lifetimes and threads are set in BackendOptions alone.
    const BackendOptions defaults;

    CLI::App app{
        "companion-backend: the stand-in for the services the Companion app talks to: anonymous "
        "sign-in, per-player cloud items, the application configuration, chat turns, and the "
        "geolocation and connectivity-probe targets. Plain HTTP; it listens on loopback unless "
        "told otherwise.",
        "companion-backend"};
    app.footer(
        "Environment:\n"
        "  COMPANION_OPENAI_API_KEY  API key sent to the chat server by --responder openai (never a flag,\n"
        "                            so it does not show in the process list)\n"
        "  COMPANION_SPEECH_API_KEY  speech service key handed to the app with a cloud --speech-region\n"
        "\n"
        "When ready, prints one line: listening on http://HOST:PORT");

    app.set_version_flag("--version", "companion-backend " COMPANION_VERSION, "Print the version and exit");

    // Replaces the default port of BackendOptions, 0 for any free one, with a fixed 8787 for
    // command-line runs.
    std::string listen = "127.0.0.1:8787";
    std::string database;
    std::string responder = "builtin";
    // Flags take plain seconds while the options hold durations, so the value goes through a
    // double: 10000 ms becomes 10. It must be set before add_option, since capture_default_str
    // copies the current value into the help text.
    double openAiTimeout = std::chrono::duration<double>(defaults.openAi.timeout).count();
    std::int64_t tokenLifetime = defaults.accessTokenLifetime.count();
    std::int64_t sessionLifetime = defaults.sessionLifetime.count();
    std::size_t threads = defaults.threadCount;

    app.add_option("--listen", listen,
                   "HOST:PORT to listen on (IPv6 as [::1]:PORT); port 0 picks a free one. Anything but a loopback "
                   "host exposes plain HTTP to the network")
        ->capture_default_str();
    app.add_option("--db", database,
                   "SQLite database file (created when missing), or postgresql://... for a PostgreSQL database "
                   "that any number of backend instances share")
        ->required();
    app.add_option("--responder", responder,
                   "who answers POST /OpenAiChat: builtin (offline, deterministic) or openai (forwards to an "
                   "OpenAI-compatible chat-completions server)")
        ->check(CLI::IsMember({"builtin", "openai"}))
        ->capture_default_str();
    app.add_option("--openai-url", options.openAi.url,
                   "base URL of the OpenAI-compatible API (\"/chat/completions\" is appended); https, or http to "
                   "a loopback host")
        ->capture_default_str();
    app.add_option("--openai-model", options.openAi.model, "model name sent to the chat server")->capture_default_str();
    app.add_option("--openai-timeout", openAiTimeout, "seconds each of the two chat server calls of a turn may take")
        ->check(CLI::Range(0.001, 600.0))
        ->capture_default_str();
    app.add_option("--speech-region", options.speech.region,
                   "speech service region handed to the app; \"local\" selects the app's local engines")
        ->capture_default_str();
    // The bounds are typed as the variable is; the upper one is a year, 31536000 seconds.
    app.add_option("--token-lifetime", tokenLifetime, "seconds an access token is valid")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{365} * 24 * 3600))
        ->capture_default_str();
    app.add_option("--session-lifetime", sessionLifetime, "seconds a session token stays valid after its last use")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{10} * 365 * 24 * 3600))
        ->capture_default_str();
    app.add_option("--threads", threads,
                   "event-loop threads (at most one per core) and workers for turns forwarded to a chat server")
        ->check(CLI::Range(std::size_t{1}, std::size_t{4096}))
        ->capture_default_str();
    double headerTimeout = std::chrono::duration<double>(defaults.http.headerTimeout).count();
    double bodyTimeout = std::chrono::duration<double>(defaults.http.bodyTimeout).count();
    double idleTimeout = std::chrono::duration<double>(defaults.http.idleTimeout).count();
    app.add_option("--max-header-bytes", options.http.headerBytes,
                   "largest request line and header section; more answers 431")
        ->check(CLI::Range(std::size_t{1024}, std::size_t{16} * 1024 * 1024))
        ->capture_default_str();
    app.add_option("--max-body-bytes", options.http.bodyBytes,
                   "largest request body, also when sent chunked; more answers 413")
        ->check(CLI::Range(std::size_t{1024}, std::size_t{1024} * 1024 * 1024))
        ->capture_default_str();
    app.add_option("--header-timeout", headerTimeout, "seconds from a request's first byte to the end of its header")
        ->check(CLI::Range(0.001, 3600.0))
        ->capture_default_str();
    app.add_option("--body-timeout", bodyTimeout, "seconds for reading a request body, and for writing an answer")
        ->check(CLI::Range(0.001, 3600.0))
        ->capture_default_str();
    app.add_option("--idle-timeout", idleTimeout, "seconds a connection may wait for its next request")
        ->check(CLI::Range(0.001, 3600.0))
        ->capture_default_str();
    app.add_option("--max-connections", options.http.maxConnections, "open connections in all")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}))
        ->capture_default_str();
    app.add_option("--max-connections-per-address", options.http.maxConnectionsPerAddress,
                   "open connections from one client address")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}))
        ->capture_default_str();
    app.add_option("--geo-country", options.geo.country,
                   "country answered by GET /json (empty: the location is unknown)");
    app.add_option("--geo-country-code", options.geo.countryCode, "country code answered by GET /json");
    app.add_option("--geo-timezone", options.geo.timezone, "time zone (Area/Location) answered by GET /json");

    // These pointers refer into args, which must stay unchanged until parsing is done.
    std::vector<const char*> argv;
    for (const auto& arg : args) {
        argv.push_back(arg.c_str());
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
        // Kept inside the try so that a bad address ends as a usage error with status 2, like a
        // bad flag.
        ParseListen(listen, options.host, options.port);
    } catch (const CLI::CallForVersion& version) {
        // CLI11 signals version and help by exceptions derived from ParseError, so both must be
        // caught ahead of it or they would end with status 2.
        result.exitCode = 0;
        result.message = std::string(version.what()) + "\n";
        return result;
    } catch (const CLI::CallForHelp&) {
        result.exitCode = 0;
        result.message = app.help();
        return result;
    } catch (const CLI::ParseError& error) {
        // A usage error is an input error like every other: status 2, not the library's own codes.
        result.exitCode = 2;
        result.message = std::string(error.what()) + "\nRun with --help for the flags.\n";
        return result;
    } catch (const BackendError& error) {
        result.exitCode = 2;
        result.message = std::string(error.what()) + "\nRun with --help for the flags.\n";
        return result;
    }

    // CLI11's range check lets "nan" through (no comparison with it is true).
    if (!(openAiTimeout >= 0.001 && openAiTimeout <= 600.0)) {
        result.exitCode = 2;
        result.message = "--openai-timeout: must be a number from 0.001 to 600\nRun with --help for the flags.\n";
        return result;
    }
    // The scheme, matched in lower case, decides which field is filled; the other stays empty.
    // Anything else counts as a file path.
    if (database.starts_with("postgresql://") || database.starts_with("postgres://")) {
        options.databaseUrl = database;
    } else {
        options.databasePath = database;
    }
    // Adding 0.5 before the cast, which truncates, rounds to the nearest millisecond: 0.0126 s
    // gives 12.6, then 13.1, then 13 ms.
    const auto seconds = [](double value) {
        return std::chrono::milliseconds(static_cast<std::int64_t>(value * 1000.0 + 0.5));
    };
    options.http.headerTimeout = seconds(headerTimeout);
    options.http.bodyTimeout = seconds(bodyTimeout);
    options.http.idleTimeout = seconds(idleTimeout);
    // IsMember has already refused other names, so whatever is not "openai" is "builtin".
    options.responder = responder == "openai" ? BackendOptions::Responder::OpenAi : BackendOptions::Responder::Builtin;
    options.openAi.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(openAiTimeout * 1000.0 + 0.5));
    options.accessTokenLifetime = std::chrono::seconds(tokenLifetime);
    options.sessionLifetime = std::chrono::seconds(sessionLifetime);
    options.threadCount = threads;
    // Read only after the early returns, so a Result that ends the program carries no key.
    options.openAi.apiKey = environment(OpenAiKeyVariable).value_or("");
    options.speech.apiKey = environment(SpeechKeyVariable).value_or("");

    // Only a warning, because a local chat server may need no key.
    if (options.responder == BackendOptions::Responder::OpenAi && options.openAi.apiKey.empty()) {
        result.warnings.push_back(std::string("warning: ") + OpenAiKeyVariable +
                                  " is not set; the chat server is called without an API key");
    }
    // The host arrives here without brackets, as ParseListen stored it.
    if (!UpstreamHttpClient::IsLoopbackHost(options.host)) {
        result.warnings.push_back("warning: listening on " + options.host +
                                  ", which is not a loopback address: the backend speaks plain HTTP");
    }
    // exitCode is still unset, which tells the caller to start the server after printing the
    // warnings.
    return result;
}

}  // namespace companion
