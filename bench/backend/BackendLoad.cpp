// companion-backend-load: closed-loop load against companion-backend over keep-alive connections.
// Starts a backend in-process (builtin responder, a fresh database in a temporary folder) unless
// --port names a running one, signs in, and drives each route in turn for --seconds with
// --connections clients. The reference row is GET /oauth2/v3/certs, measured in the same run: a
// route with no authentication, no database and no JSON parsing, so it shows what the HTTP layer
// alone costs on this machine. With --get PATH it drives only GET PATH (no sign-in, status 200
// expected) on --host/--port, so the same generator measures any server, nginx for one, and its
// figures stand beside the backend's.

#include <CLI/CLI.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>

#include "backend/BackendServer.h"
#include "backend/LoadGenerator.h"

namespace {

using companion::LoadGenerator;

// Builds the body once as text, so JSON building stays out of the measured time. ordered_json
// keeps the keys in the order written here, where plain json would sort them.
std::string SampleChatRequest() {
    return nlohmann::ordered_json{
        {"chatMessages",
         {{{"content", "You are Max, a warm companion who talks with Ana by voice. Current date:12/3/2024 18:05"},
           {"role", "system"}},
          {{"content", "Ana: hello, how are you today?. "}, {"role", "user"}}}},
        {"FeelingsChats",
         {{{"content", "You name the feeling of a companion's reply."}, {"role", "system"}},
          {{"content",
            "Which one of these feelings fits a reply to the message below best? Happy, Upset, Greetings, "
            "Excited, Surprised, Bored, LOL, Shy, Flirty, Confident, Explaining, Neutral, Dance. "
            "Message: hello, how are you today?"},
           {"role", "user"}}}},
        {"stop", {"Ana:"}},
        {"quotedName", "None"}}
        .dump();
}

// Dividing by 1000 turns the report's microsecond counts into the milliseconds named in the
// heading: 2500 prints as 2.50. The column widths match the heading lines in main, so change them
// together.
void PrintRow(const std::string& name, const LoadGenerator::Report& report) {
    std::printf("%-34s %9lld %7lld %10.0f %9.2f %9.2f %9.2f\n", name.c_str(), static_cast<long long>(report.requests),
                static_cast<long long>(report.errors), report.requestsPerSecond, report.p50.count() / 1000.0,
                report.p99.count() / 1000.0, report.max.count() / 1000.0);
    if (!report.firstError.empty()) {
        std::printf("  first error: %s\n", report.firstError.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"companion-backend-load: closed-loop HTTP load against companion-backend"};
    int connections = 50;
    double seconds = 20;
    int port = 0;
    std::string host = "127.0.0.1";
    app.add_option("--connections", connections, "concurrent keep-alive clients")->capture_default_str();
    app.add_option("--seconds", seconds, "duration of each route's run")->capture_default_str();
    app.add_option("--host", host, "host of a running backend")->capture_default_str();
    app.add_option("--port", port, "port of a running backend; 0 starts one in-process")->capture_default_str();
    std::string getPath;
    app.add_option("--get", getPath, "only GET this path on --host/--port (any server; needs --port)");
    CLI11_PARSE(app, argc, argv);

    // This mode returns before a backend is started or a sign-in is made, so it can measure a
    // server that knows none of the backend's routes. Exit code 2 means wrong usage, 1 that some
    // requests failed.
    if (!getPath.empty()) {
        if (port == 0 || getPath.front() != '/') {
            std::cerr << "--get needs --port of a running server and a path starting with /\n";
            return 2;
        }
        LoadGenerator::Settings settings;
        settings.host = host;
        settings.port = port;
        settings.connections = connections;
        // Fractions of a second survive to the millisecond: 0.5 becomes 500 ms.
        settings.duration = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
        std::printf("%d connections, %.0f s, %s:%d\n", connections, seconds, host.c_str(), port);
        std::printf("%-34s %9s %7s %10s %9s %9s %9s\n", "route", "requests", "errors", "req/s", "p50 ms", "p99 ms",
                    "max ms");
        // The target lists method, path, body, token and expected status; the empty strings mean
        // no body and no token.
        const auto report = LoadGenerator::Run(settings, {"GET", getPath, "", "", 200});
        PrintRow("GET " + getPath, report);
        return report.errors == 0 ? 0 : 1;
    }

    companion::BackendServer server;
    std::filesystem::path folder;
    // The folder path stays empty when a running backend is used, and the clean-up at the end
    // relies on that.
    if (port == 0) {
        folder = std::filesystem::temp_directory_path() /
                 ("companion-backend-load-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        companion::BackendOptions options;
        options.databasePath = folder / "backend.db";
        // Keeps the thread count above the number of load clients: 50 connections give 66 threads.
        options.threadCount = static_cast<std::size_t>(connections) + 16;
        // Start returns the port in use, which replaces the 0 for the sign-in and the runs below.
        port = server.Start(options);
    }

    httplib::Client client(host, port);
    const auto signIn = client.Post("/auth/anonymous", "{}", "application/json");
    // An empty result means no HTTP answer arrived. Every later step needs the token, so the run
    // ends here.
    if (!signIn || signIn->status != 200) {
        std::cerr << "sign-in failed\n";
        return 1;
    }
    const std::string token = nlohmann::json::parse(signIn->body)["accessToken"];
    const httplib::Headers auth{{"Authorization", "bearer " + token}};
    const std::string profile = nlohmann::json{{"value", std::string(2000, 'p')}}.dump();
    // The item must exist before the last route is driven, because that run counts any status but
    // 200 as an error. Saving answers 204, without a body.
    if (const auto saved = client.Put("/cloud/items/_playerBotConfiguration", auth, profile, "application/json");
        !saved || saved->status != 204) {
        std::cerr << "saving the cloud item failed\n";
        return 1;
    }

    // One settings object serves the three runs, so the rows differ only by route and can be
    // compared with the reference.
    LoadGenerator::Settings settings;
    settings.host = host;
    settings.port = port;
    settings.connections = connections;
    settings.duration = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));

    std::printf("%d connections, %.0f s per route, port %d\n", connections, seconds, port);
    std::printf("%-34s %9s %7s %10s %9s %9s %9s\n", "route", "requests", "errors", "req/s", "p50 ms", "p99 ms",
                "max ms");
    int failures = 0;
    const auto run = [&](const std::string& name, LoadGenerator::Target target) {
        const auto report = LoadGenerator::Run(settings, target);
        PrintRow(name, report);
        // Adds one for each route with errors, not one for each failed request: a route with 300
        // errors counts as 1.
        failures += report.errors > 0;
    };
    // The runs follow one another, so no route competes with another for the server.
    run("reference: GET /oauth2/v3/certs", {"GET", "/oauth2/v3/certs", "", "", 200});
    run("POST /OpenAiChat (builtin)", {"POST", "/OpenAiChat", SampleChatRequest(), token, 200});
    run("GET /cloud/items/{key}", {"GET", "/cloud/items/_playerBotConfiguration", "", token, 200});

    // Stopping comes first because the database lies in the folder removed next.
    server.Stop();
    if (!folder.empty()) {
        std::filesystem::remove_all(folder);
    }
    // A script can rely on the exit code: 0 only when no route had an error.
    return failures == 0 ? 0 : 1;
}
