#pragma once
// Everything a running companion-backend is configured with: where it listens, its database, the
// chat responder, the speech engines it hands to the app, the geolocation answer and the token
// lifetimes. The command line fills it (BackendCommandLine); the app fills it to run the backend
// in-process. A plain value: copy it freely; it is read once, by BackendServer::Start.
//
// Secrets (the chat server's API key, the speech key) are held here only in memory and are never
// printed by anything that prints options.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "backend/HttpLimits.h"

namespace companion {

// The clock tokens are issued and checked by; tests give a manual one. Called from any thread.
using BackendClock = std::function<std::chrono::system_clock::time_point()>;

struct BackendOptions {
    enum class Responder { Builtin, OpenAi };

    struct OpenAi {
        // Base of an OpenAI-compatible API; "/chat/completions" is appended. https, or http on a
        // loopback host only, so the key never crosses a network in the clear.
        std::string url = "https://api.openai.com/v1";
        std::string model = "gpt-4o-mini";
        // From COMPANION_OPENAI_API_KEY (the app's embedded backend: COMPANION_CHAT_API_KEY); empty sends
        // no Authorization header (local servers).
        std::string apiKey;
        // Per upstream call; the app gives a whole turn 25 seconds, and a turn makes two calls.
        std::chrono::milliseconds timeout{10000};
        std::int32_t maxTokens = 256;
        float temperature = 0.8f;
    };

    struct Speech {
        // "local" selects the app's local engines; anything else is a cloud speech region.
        std::string region = "local";
        // From COMPANION_SPEECH_API_KEY; only meaningful with a cloud region.
        std::string apiKey;
    };

    // The answer of the geolocation stand-in (GET /json). The looked-up address is the caller's.
    struct Geo {
        // Empty: the location is unknown, and GET /json answers a failed lookup.
        std::string country;
        std::string countryCode;
        std::string timezone;
    };

    std::string host = "127.0.0.1";
    int port = 0;  // 0 picks a free port
    // The embedded default: one SQLite file. Ignored when databaseUrl is set.
    std::filesystem::path databasePath;
    // "postgresql://..." (or "postgres://..."): a PostgreSQL database shared by any number of
    // backend instances. Holds the password when the URL does; never printed.
    std::string databaseUrl;
    Responder responder = Responder::Builtin;
    OpenAi openAi;
    Speech speech;
    Geo geo;
    std::chrono::seconds accessTokenLifetime{3600};
    std::chrono::seconds sessionLifetime{std::chrono::hours(24 * 30)};
    // Worker threads: the chat turns forwarded to a remote model in progress at once. The event
    // loop runs on as many threads, at most one per core; open connections hold no thread.
    std::size_t threadCount = 64;
    HttpLimits http;
    // Empty: the system clock.
    BackendClock clock;
};

}  // namespace companion
