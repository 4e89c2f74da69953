#include "backend/BackendServer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <thread>
#include <vector>

#include "backend/ApplicationStateBuilder.h"
#include "backend/BackendError.h"
#include "backend/BackendStore.h"
#include "backend/BearerToken.h"
#include "backend/BuiltinChatResponder.h"
#include "backend/ChatRequestReader.h"
#include "backend/CloudKey.h"
#include "backend/HttpServer.h"
#include "backend/OpenAiChatResponder.h"
#include "backend/PlayerAuthenticator.h"
#include "backend/PlayerProfileCache.h"
#include "backend/PostgresBackendStore.h"
#include "backend/PostgresError.h"
#include "backend/SqliteBackendStore.h"
#include "backend/SqliteError.h"
#include "backend/UpstreamError.h"
#include "config/GeoData.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/json/Json.h"
#include "platform/json/JsonError.h"
#include "platform/log/Log.h"

namespace companion {

namespace {

using JsonValue = nlohmann::ordered_json;

constexpr const char* JsonContentType = "application/json; charset=utf-8";
// The cloud key under which the app stores the companion profile.
constexpr const char* ProfileKey = "_playerBotConfiguration";
// Reads (every token check, every cloud load) take one of the store's connections, each thread its
// own while there are enough; at least one per event thread, so the event loops never wait for
// each other. (Forwarded chat turns on the workers wait seconds on the model; they share.) On
// PostgreSQL writes take one too.
constexpr std::size_t MinimumDatabaseConnections = 16;

void SendJson(ServerResponse& res, int status, const JsonValue& body) {
    res.status = status;
    // Replacing, not throwing: an error message may quote bytes of a client's malformed body.
    res.SetContent(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), JsonContentType);
}

void SendError(ServerResponse& res, int status, std::string_view code, std::string_view message) {
    SendJson(res, status, JsonValue{{"error", code}, {"message", message}});
}

}  // namespace

class BackendServer::Impl {
public:
    explicit Impl(const BackendOptions& options)
        : options_(options),
          store_(MakeStore(options)),
          authenticator_(*store_, options.clock, options.accessTokenLifetime, options.sessionLifetime),
          responder_(MakeResponder(options)),
          applicationState_(options),
          http_(
              HttpOptions(options), [this](const ServerRequest& req, ServerResponse& res) { Serve(req, res); },
              [this](const ServerRequest& req) { return IsSlow(req); }) {}

    ~Impl() { Shutdown(); }

    int Listen() { return http_.Start(); }

    void Shutdown() { http_.Stop(); }

private:
    static std::unique_ptr<BackendStore> MakeStore(const BackendOptions& options) {
        const std::size_t connections = std::max(MinimumDatabaseConnections, HttpOptions(options).eventThreads);
        if (!options.databaseUrl.empty()) {
            return std::make_unique<PostgresBackendStore>(options.databaseUrl, connections);
        }
        return std::make_unique<SqliteBackendStore>(options.databasePath, connections);
    }

    static std::unique_ptr<ChatResponder> MakeResponder(const BackendOptions& options) {
        if (options.responder == BackendOptions::Responder::OpenAi) {
            return std::make_unique<OpenAiChatResponder>(options.openAi);
        }
        return std::make_unique<BuiltinChatResponder>();
    }

    using Handler = void (Impl::*)(const ServerRequest&, ServerResponse&);

    struct Route {
        std::string_view method;
        std::string_view path;  // exact, not decoded; the cloud route matches its prefix
        const char* label;      // names the route in logs, never with the path (which holds a key)
        Handler handler;
    };

    const std::array<Route, 11> routes_{{
        {"POST", "/auth/anonymous", "POST /auth/anonymous", &Impl::SignInAnonymously},
        {"POST", "/auth/code", "POST /auth/code", &Impl::SignInWithCode},
        {"GET", CloudKey::RoutePrefix, "GET /cloud/items/{key}", &Impl::LoadItem},
        {"PUT", CloudKey::RoutePrefix, "PUT /cloud/items/{key}", &Impl::SaveItem},
        {"DELETE", CloudKey::RoutePrefix, "DELETE /cloud/items/{key}", &Impl::DeleteItem},
        {"GET", "/ApplicationState", "GET /ApplicationState", &Impl::ApplicationState},
        {"POST", "/OpenAiChat", "POST /OpenAiChat", &Impl::Chat},
        {"GET", "/json", "GET /json", &Impl::GeoLocation},
        {"GET", "/oauth2/v3/certs", "GET /oauth2/v3/certs", &Impl::Certificates},
        {"GET", "/privacy", "GET /privacy", &Impl::PrivacyPolicy},
        {"GET", "/terms", "GET /terms", &Impl::TermsOfUse},
    }};

    const Route* FindRoute(const ServerRequest& req) const {
        const std::string_view path = req.Path();
        // HEAD is GET without the body, which the HTTP layer leaves out; no GET route changes anything.
        const std::string_view method = req.Method() == "HEAD" ? std::string_view("GET") : req.Method();
        for (const Route& route : routes_) {
            if (route.method != method) {
                continue;
            }
            const bool matches = route.path == CloudKey::RoutePrefix
                                     ? path.size() > route.path.size() && path.starts_with(route.path)
                                     : path == route.path;
            if (matches) {
                return &route;
            }
        }
        return nullptr;
    }

    // Routes a request; an unexpected error answers 500 and is logged by route, never with the
    // path or any header or body.
    void Serve(const ServerRequest& req, ServerResponse& res) {
        const Route* route = FindRoute(req);
        if (route == nullptr) {
            SendError(res, 404, "not_found", "No such route.");
            return;
        }
        try {
            (this->*(route->handler))(req, res);
        } catch (const std::exception& error) {
            Log::Error(std::string("companion-backend: ") + route->label + " failed: " + error.what());
            res = ServerResponse{};
            SendError(res, 500, "internal_error", "The server could not complete the request.");
        } catch (...) {
            Log::Error(std::string("companion-backend: ") + route->label + " failed with an unknown error");
            res = ServerResponse{};
            SendError(res, 500, "internal_error", "The server could not complete the request.");
        }
    }

    // A chat turn forwarded to a remote model waits on the network for seconds; it runs on the
    // worker pool. Everything else answers from memory or the database and runs on the event loop.
    bool IsSlow(const ServerRequest& req) const {
        return options_.responder == BackendOptions::Responder::OpenAi && req.Method() == "POST" &&
               req.Path() == "/OpenAiChat";
    }

    static HttpServer::Options HttpOptions(const BackendOptions& options) {
        HttpServer::Options http;
        http.host = options.host;
        http.port = options.port;
        http.limits = options.http;
        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        http.eventThreads = std::clamp<std::size_t>(options.threadCount, 1, cores);
        // Only forwarded chat turns run on the workers; the builtin responder needs none waiting.
        http.workerThreads =
            options.responder == BackendOptions::Responder::OpenAi ? std::max<std::size_t>(options.threadCount, 1) : 1;
        return http;
    }

    // The signed-in player of a request, or nothing after answering 401.
    std::optional<std::string> Authenticate(const ServerRequest& req, ServerResponse& res) {
        const auto header = req.Header("Authorization");
        if (!header) {
            res.SetHeader("WWW-Authenticate", "Bearer");
            SendError(res, 401, "missing_token",
                      "This route needs the header \"Authorization: bearer <access token>\".");
            return std::nullopt;
        }
        const auto token = BearerToken::FromHeader(*header);
        if (!token) {
            res.SetHeader("WWW-Authenticate", "Bearer error=\"invalid_request\"");
            SendError(res, 401, "invalid_token", "The Authorization header must be \"bearer <access token>\".");
            return std::nullopt;
        }
        auto player = authenticator_.PlayerForAccessToken(*token);
        if (!player) {
            res.SetHeader("WWW-Authenticate", "Bearer error=\"invalid_token\"");
            SendError(res, 401, "invalid_token", "The access token is unknown or has expired; sign in again.");
        }
        return player;
    }

    // The body as a JSON object, or nothing after answering 400. An empty body is an empty object
    // when allowEmpty is set.
    static std::optional<nlohmann::json> BodyObject(const ServerRequest& req, ServerResponse& res, bool allowEmpty) {
        if (allowEmpty && req.Body().find_first_not_of(" \t\r\n") == std::string::npos) {
            return nlohmann::json::object();
        }
        try {
            auto body = nlohmann::json::parse(req.Body());
            if (!body.is_object()) {
                SendError(res, 400, "bad_request", "The request body must be a JSON object.");
                return std::nullopt;
            }
            return body;
        } catch (const nlohmann::json::exception& error) {
            SendError(res, 400, "malformed_json", std::string("The request body is not valid JSON: ") + error.what());
            return std::nullopt;
        }
    }

    // A string member: absent or null gives an empty string; another type answers 400.
    static std::optional<std::string> StringMember(const nlohmann::json& body, const char* name, ServerResponse& res) {
        const auto found = body.find(name);
        if (found == body.end() || found->is_null()) {
            return std::string();
        }
        if (!found->is_string()) {
            SendError(res, 400, "bad_request", std::string("The member \"") + name + "\" must be a string.");
            return std::nullopt;
        }
        return found->get<std::string>();
    }

    void SignInAnonymously(const ServerRequest& req, ServerResponse& res) {
        const auto body = BodyObject(req, res, true);
        if (!body) {
            return;
        }
        const auto sessionToken = StringMember(*body, "sessionToken", res);
        if (!sessionToken) {
            return;
        }
        const auto signIn = authenticator_.SignInAnonymously(*sessionToken);
        if (!signIn) {
            SendError(res, 401, "invalid_session",
                      "The session token is unknown or has expired; sign in without one to create a new player.");
            return;
        }
        SendJson(res, 200,
                 JsonValue{{"playerId", signIn->playerId},
                           {"accessToken", signIn->accessToken},
                           {"sessionToken", signIn->sessionToken},
                           {"expiresIn", signIn->expiresIn}});
    }

    void SignInWithCode(const ServerRequest& req, ServerResponse& res) {
        const auto body = BodyObject(req, res, false);
        if (!body || !StringMember(*body, "code", res)) {
            return;
        }
        SendError(res, 501, "no_provider",
                  "Sign-in with a game-services authorization code is not available: this backend has no "
                  "game-services provider. Use POST /auth/anonymous.");
    }

    // The cloud key of a request, or nothing after answering 400.
    static std::optional<std::string> ItemKey(const ServerRequest& req, ServerResponse& res) {
        auto parsed = CloudKey::FromTarget(req.Target());
        switch (parsed.problem) {
            case CloudKey::Problem::Empty:
                SendError(res, 400, "bad_key", "The cloud key is empty.");
                return std::nullopt;
            case CloudKey::Problem::TooLong:
                SendError(res, 400, "bad_key",
                          "The cloud key is longer than " + std::to_string(CloudKey::MaxBytes) + " bytes.");
                return std::nullopt;
            case CloudKey::Problem::None:
                break;
        }
        return std::move(parsed.key);
    }

    void LoadItem(const ServerRequest& req, ServerResponse& res) {
        const auto player = Authenticate(req, res);
        const auto key = player ? ItemKey(req, res) : std::nullopt;
        if (!key) {
            return;
        }
        const auto value = store_->LoadItem(*player, *key);
        if (!value) {
            SendError(res, 404, "no_value", "No value is stored under this key.");
            return;
        }
        SendJson(res, 200, JsonValue{{"value", *value}});
    }

    void SaveItem(const ServerRequest& req, ServerResponse& res) {
        const auto player = Authenticate(req, res);
        const auto key = player ? ItemKey(req, res) : std::nullopt;
        if (!key) {
            return;
        }
        const auto body = BodyObject(req, res, false);
        if (!body) {
            return;
        }
        const auto value = body->find("value");
        if (value == body->end() || !value->is_string()) {
            SendError(res, 400, "bad_request", "The body must be a JSON object with a string member \"value\".");
            return;
        }
        store_->SaveItem(*player, *key, value->get_ref<const std::string&>(), NowSeconds());
        res.status = 204;
    }

    void DeleteItem(const ServerRequest& req, ServerResponse& res) {
        const auto player = Authenticate(req, res);
        const auto key = player ? ItemKey(req, res) : std::nullopt;
        if (!key) {
            return;
        }
        store_->DeleteItem(*player, *key);
        res.status = 204;
    }

    void ApplicationState(const ServerRequest& req, ServerResponse& res) {
        if (!Authenticate(req, res)) {
            return;
        }
        const auto state = applicationState_.Build(req.QueryValue("country"), req.QueryValue("continent"));
        res.status = 200;
        res.SetContent(Json::Write(state), JsonContentType);
    }

    void Chat(const ServerRequest& req, ServerResponse& res) {
        const auto player = Authenticate(req, res);
        if (!player) {
            return;
        }
        ChatRequest request;
        try {
            request = ChatRequestReader::Read(req.Body());
        } catch (const JsonError& error) {
            SendError(res, 400, "malformed_json", std::string("The chat request is not valid: ") + error.what());
            return;
        }
        if (request.chatMessages.empty()) {
            SendError(res, 400, "bad_request", "The chat request holds no chatMessages.");
            return;
        }
        try {
            const ChatResponse response = responder_->Respond(request, ContextFor(*player));
            res.status = 200;
            res.SetContent(Json::Write(response), JsonContentType);
        } catch (const UpstreamError& error) {
            Log::Error(std::string("companion-backend: POST /OpenAiChat upstream failure: ") + error.what());
            const bool timeout = error.ErrorKind() == UpstreamError::Kind::Timeout;
            SendError(res, 502, timeout ? "upstream_timeout" : "upstream_error",
                      std::string("The chat model server failed: ") + error.what());
        }
    }

    // The player's stored companion profile, when it reads as one: the responder may speak of what
    // the prompts leave out (traits, relationship). A value that is not a profile is no context.
    // Read from the store on every turn, so a write (from any instance) counts at once; only the
    // parse is saved while the stored text stays the same.
    ChatContext ContextFor(const std::string& player) {
        ChatContext context;
        if (const auto stored = store_->LoadItem(player, ProfileKey)) {
            context.profile = profiles_.Parse(player, *stored);
        }
        return context;
    }

    void GeoLocation(const ServerRequest& req, ServerResponse& res) {
        // With no country configured the stand-in knows none, and says so the way the public service
        // does for an address it cannot place.
        if (options_.geo.country.empty()) {
            SendJson(
                res, 200,
                JsonValue{
                    {"status", "fail"}, {"message", "unknown location"}, {"query", std::string(req.RemoteAddress())}});
            return;
        }
        const GeoData answer{"success", options_.geo.country, options_.geo.countryCode,
                             std::string(req.RemoteAddress()), options_.geo.timezone};
        res.status = 200;
        res.SetContent(Json::Write(answer), JsonContentType);
    }

    void Certificates(const ServerRequest&, ServerResponse& res) {
        SendJson(res, 200, JsonValue{{"keys", JsonValue::array()}});
    }

    // The pages the language screen opens in the browser; a deployment points those settings at its
    // own pages.
    void PrivacyPolicy(const ServerRequest&, ServerResponse& res) {
        SendPage(res, "Privacy policy",
                 "This local stand-in keeps an anonymous player id, its cloud items (the companion profile) and "
                 "hashed sign-in tokens in its own database on this machine. Nothing leaves this machine.");
    }

    void TermsOfUse(const ServerRequest&, ServerResponse& res) {
        SendPage(res, "Terms of use",
                 "This local stand-in of the companion's backend is for running the app on one machine. "
                 "Its answers are generated locally and carry no warranty.");
    }

    static void SendPage(ServerResponse& res, const char* title, const char* body) {
        res.status = 200;
        res.SetContent(std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title +
                           "</title></head><body><h1>" + title + "</h1><p>" + body + "</p></body></html>",
                       "text/html; charset=utf-8");
    }

    std::int64_t NowSeconds() const {
        const auto now = options_.clock ? options_.clock() : std::chrono::system_clock::now();
        return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    }

    const BackendOptions options_;
    std::unique_ptr<BackendStore> store_;
    PlayerAuthenticator authenticator_;
    std::unique_ptr<ChatResponder> responder_;
    PlayerProfileCache profiles_;
    const ApplicationStateBuilder applicationState_;
    HttpServer http_;
};

BackendServer::BackendServer() = default;

BackendServer::~BackendServer() { Stop(); }

int BackendServer::Start(const BackendOptions& options) {
    std::lock_guard lock(lifecycleMutex_);
    if (impl_) {
        throw BackendError("the backend is already running on port " + std::to_string(port_.load()));
    }
    if (options.databasePath.empty() && options.databaseUrl.empty()) {
        throw BackendError("no database file given");
    }
    std::unique_ptr<Impl> impl;
    try {
        impl = std::make_unique<Impl>(options);
    } catch (const SqliteError& error) {
        throw BackendError(std::string("could not open the database: ") + error.what());
    } catch (const PostgresError& error) {
        throw BackendError(std::string("could not open the database: ") + error.what());
    }
    const int port = impl->Listen();
    impl_ = std::move(impl);
    port_.store(port);
    return port;
}

void BackendServer::Stop() {
    // Held while the requests in flight finish, so a Start that follows finds the port free.
    // IsRunning and Port read the atomic and never wait for it.
    std::lock_guard lock(lifecycleMutex_);
    port_.store(0);
    impl_.reset();
}

bool BackendServer::IsRunning() const { return port_.load() != 0; }

int BackendServer::Port() const { return port_.load(); }

}  // namespace companion
