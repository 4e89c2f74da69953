#include "backend/BackendServer.h"

#include "backend/ApplicationStateBuilder.h"
#include "backend/BackendError.h"
#include "backend/BackendStore.h"
#include "backend/BearerToken.h"
#include "backend/BuiltinChatResponder.h"
#include "backend/CloudKey.h"
#include "backend/OpenAiChatResponder.h"
#include "backend/PlayerAuthenticator.h"
#include "backend/SqliteError.h"
#include "backend/UpstreamError.h"
#include "config/GeoData.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/json/Json.h"
#include "platform/json/JsonError.h"
#include "platform/log/Log.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>

#include <csignal>
#include <optional>
#include <regex>
#include <vector>
#include <thread>

namespace companion {

namespace {

using JsonValue = nlohmann::ordered_json;

constexpr const char* JsonContentType = "application/json; charset=utf-8";
// The cloud key under which the app stores the companion profile.
constexpr const char* ProfileKey = "_playerBotConfiguration";
// Requests one connection may carry before the server closes it; high, so load and the app reuse
// connections instead of paying a new one every few requests.
constexpr std::size_t KeepAliveMaxRequests = 100000;
// How long an idle keep-alive connection holds its worker. Stop waits for idle connections this
// long at most, so it is kept short.
constexpr time_t KeepAliveSeconds = 2;
constexpr int ListenBacklog = 512;
// Reads (every token check, every cloud load) take one of these; enough that workers rarely wait.
constexpr std::size_t ReaderConnections = 16;

void SendJson(httplib::Response& res, int status, const JsonValue& body)
{
    res.status = status;
    // Replacing, not throwing: an error message may quote bytes of a client's malformed body.
    res.set_content(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), JsonContentType);
}

void SendError(httplib::Response& res, int status, std::string_view code, std::string_view message)
{
    SendJson(res, status, JsonValue{{"error", code}, {"message", message}});
}

// The server of the Debian cpp-httplib build listens with a backlog of 5, which drops the SYNs of a
// burst of clients and costs each a one-second retransmission; listen() again widens it.
class WideBacklogServer : public httplib::Server {
public:
    void WidenBacklog(int backlog) { ::listen(svr_sock_, backlog); }
};

} // namespace

class BackendServer::Impl {
public:
    explicit Impl(const BackendOptions& options)
        : options_(options),
          store_(options.databasePath, ReaderConnections),
          authenticator_(store_, options.clock, options.accessTokenLifetime, options.sessionLifetime),
          responder_(MakeResponder(options)),
          applicationState_(options)
    {
        Routes();
    }

    ~Impl() { Shutdown(); }

    int Listen()
    {
        const std::size_t threads = std::max<std::size_t>(options_.threadCount, 1);
        server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
        server_.set_payload_max_length(MaxBodyBytes);
        server_.set_keep_alive_max_count(KeepAliveMaxRequests);
        server_.set_keep_alive_timeout(KeepAliveSeconds);
        server_.set_tcp_nodelay(true);
        server_.set_default_headers({{"Cache-Control", "no-store"}});
        // The library's default adds SO_REUSEPORT, which lets a second server bind the same port
        // and silently take half of the connections. SO_REUSEADDR alone still allows a restart
        // while old connections linger in TIME_WAIT.
        server_.set_socket_options([](socket_t sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });

        int port = options_.port;
        if (port == 0) {
            port = server_.bind_to_any_port(options_.host);
        } else if (!server_.bind_to_port(options_.host, port)) {
            port = -1;
        }
        if (port <= 0) {
            throw BackendError("could not listen on " + options_.host + ":" + std::to_string(options_.port) +
                               " (address in use, not local, or not permitted)");
        }
        server_.WidenBacklog(ListenBacklog);
        listenThread_ = std::thread([this] {
            server_.listen_after_bind();
            listenEnded_.store(true, std::memory_order_release);
        });
        // stop() is ignored until the accept loop runs, so Start returns only once it does.
        while (!server_.is_running() && !listenEnded_.load(std::memory_order_acquire)) {
            std::this_thread::yield();
        }
        if (!server_.is_running()) {
            Shutdown();
            throw BackendError("the HTTP server stopped right after it started");
        }
        return port;
    }

    void Shutdown()
    {
        if (listenThread_.joinable()) {
            while (!listenEnded_.load(std::memory_order_acquire) && !server_.is_running()) {
                std::this_thread::yield();
            }
            server_.stop();
            listenThread_.join();
        }
    }

private:
    static std::unique_ptr<ChatResponder> MakeResponder(const BackendOptions& options)
    {
        if (options.responder == BackendOptions::Responder::OpenAi) {
            return std::make_unique<OpenAiChatResponder>(options.openAi);
        }
        return std::make_unique<BuiltinChatResponder>();
    }

    using Handler = void (Impl::*)(const httplib::Request&, httplib::Response&);

    // Wraps a handler so that an unexpected error answers 500 and is logged by route, never with
    // the path (which holds a cloud key) or any header or body.
    httplib::Server::Handler Guard(const char* route, Handler handler)
    {
        return [this, route, handler](const httplib::Request& req, httplib::Response& res) {
            try {
                (this->*handler)(req, res);
            } catch (const std::exception& error) {
                Log::Error(std::string("companion-backend: ") + route + " failed: " + error.what());
                SendError(res, 500, "internal_error", "The server could not complete the request.");
            } catch (...) {
                Log::Error(std::string("companion-backend: ") + route + " failed with an unknown error");
                SendError(res, 500, "internal_error", "The server could not complete the request.");
            }
        };
    }

    struct Route {
        const char* method;
        std::string path;  // a regular expression over the decoded path
        std::regex pattern;
        httplib::Server::Handler handler;
    };

    void Routes()
    {
        // The key is read from the raw target, so match any decoded path under the prefix.
        const std::string items = std::string(CloudKey::RoutePrefix) + R"(([\s\S]+))";
        const auto add = [this](const char* method, const std::string& path, const char* label, Handler handler) {
            routes_.push_back(Route{method, path, std::regex(path), Guard(label, handler)});
        };
        add("POST", "/auth/anonymous", "POST /auth/anonymous", &Impl::SignInAnonymously);
        add("POST", "/auth/code", "POST /auth/code", &Impl::SignInWithCode);
        add("GET", items, "GET /cloud/items/{key}", &Impl::LoadItem);
        add("PUT", items, "PUT /cloud/items/{key}", &Impl::SaveItem);
        add("DELETE", items, "DELETE /cloud/items/{key}", &Impl::DeleteItem);
        add("GET", "/ApplicationState", "GET /ApplicationState", &Impl::ApplicationState);
        add("POST", "/OpenAiChat", "POST /OpenAiChat", &Impl::Chat);
        add("GET", "/json", "GET /json", &Impl::GeoLocation);
        add("GET", "/oauth2/v3/certs", "GET /oauth2/v3/certs", &Impl::Certificates);
        add("GET", "/privacy", "GET /privacy", &Impl::PrivacyPolicy);
        add("GET", "/terms", "GET /terms", &Impl::TermsOfUse);

        for (const Route& route : routes_) {
            const std::string_view method = route.method;
            if (method == "GET") {
                server_.Get(route.path, route.handler);
            } else if (method == "POST") {
                server_.Post(route.path, route.handler);
            } else if (method == "PUT") {
                server_.Put(route.path, route.handler);
            } else {
                server_.Delete(route.path, route.handler);
            }
        }

        // A POST, PUT or DELETE without Content-Length or Transfer-Encoding has an empty body, but the
        // Debian cpp-httplib build answers such a request with 400 (curl sends DELETE that way).
        // Those requests are routed here, before the library tries to read a body.
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (req.method == "GET" || req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            for (const Route& route : routes_) {
                if (req.method == route.method && std::regex_match(req.path, route.pattern)) {
                    route.handler(req, res);
                    return httplib::Server::HandlerResponse::Handled;
                }
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });

        server_.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            switch (res.status) {
            case 404:
                SendError(res, 404, "not_found", "No such route.");
                break;
            case 413:
                SendError(res, 413, "payload_too_large", "The request body is larger than 1 MiB.");
                break;
            case 400:
                SendError(res, 400, "bad_request", "The request is malformed.");
                break;
            default:
                SendError(res, res.status, "http_" + std::to_string(res.status), "The request could not be served.");
                break;
            }
            return httplib::Server::HandlerResponse::Handled;
        }));
        server_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            SendError(res, 500, "internal_error", "The server could not complete the request.");
        });
    }

    // The signed-in player of a request, or nothing after answering 401.
    std::optional<std::string> Authenticate(const httplib::Request& req, httplib::Response& res)
    {
        if (!req.has_header("Authorization")) {
            res.set_header("WWW-Authenticate", "Bearer");
            SendError(res, 401, "missing_token", "This route needs the header \"Authorization: bearer <access token>\".");
            return std::nullopt;
        }
        const std::string header = req.get_header_value("Authorization");
        const auto token = BearerToken::FromHeader(header);
        if (!token) {
            res.set_header("WWW-Authenticate", "Bearer error=\"invalid_request\"");
            SendError(res, 401, "invalid_token", "The Authorization header must be \"bearer <access token>\".");
            return std::nullopt;
        }
        auto player = authenticator_.PlayerForAccessToken(*token);
        if (!player) {
            res.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
            SendError(res, 401, "invalid_token", "The access token is unknown or has expired; sign in again.");
        }
        return player;
    }

    // The body as a JSON object, or nothing after answering 400. An empty body is an empty object
    // when allowEmpty is set.
    static std::optional<nlohmann::json> BodyObject(const httplib::Request& req, httplib::Response& res,
                                                    bool allowEmpty)
    {
        if (allowEmpty && req.body.find_first_not_of(" \t\r\n") == std::string::npos) {
            return nlohmann::json::object();
        }
        try {
            auto body = nlohmann::json::parse(req.body);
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
    static std::optional<std::string> StringMember(const nlohmann::json& body, const char* name,
                                                   httplib::Response& res)
    {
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

    void SignInAnonymously(const httplib::Request& req, httplib::Response& res)
    {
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

    void SignInWithCode(const httplib::Request& req, httplib::Response& res)
    {
        const auto body = BodyObject(req, res, false);
        if (!body || !StringMember(*body, "code", res)) {
            return;
        }
        SendError(res, 501, "no_provider",
                  "Sign-in with a game-services authorization code is not available: this backend has no "
                  "game-services provider. Use POST /auth/anonymous.");
    }

    // The cloud key of a request, or nothing after answering 400.
    static std::optional<std::string> ItemKey(const httplib::Request& req, httplib::Response& res)
    {
        auto parsed = CloudKey::FromTarget(req.target);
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

    void LoadItem(const httplib::Request& req, httplib::Response& res)
    {
        const auto player = Authenticate(req, res);
        const auto key = player ? ItemKey(req, res) : std::nullopt;
        if (!key) {
            return;
        }
        const auto value = store_.LoadItem(*player, *key);
        if (!value) {
            SendError(res, 404, "no_value", "No value is stored under this key.");
            return;
        }
        SendJson(res, 200, JsonValue{{"value", *value}});
    }

    void SaveItem(const httplib::Request& req, httplib::Response& res)
    {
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
        store_.SaveItem(*player, *key, value->get_ref<const std::string&>(), NowSeconds());
        res.status = 204;
    }

    void DeleteItem(const httplib::Request& req, httplib::Response& res)
    {
        const auto player = Authenticate(req, res);
        const auto key = player ? ItemKey(req, res) : std::nullopt;
        if (!key) {
            return;
        }
        store_.DeleteItem(*player, *key);
        res.status = 204;
    }

    void ApplicationState(const httplib::Request& req, httplib::Response& res)
    {
        if (!Authenticate(req, res)) {
            return;
        }
        const auto state = applicationState_.Build(req.get_param_value("country"), req.get_param_value("continent"));
        res.status = 200;
        res.set_content(Json::Write(state), JsonContentType);
    }

    void Chat(const httplib::Request& req, httplib::Response& res)
    {
        const auto player = Authenticate(req, res);
        if (!player) {
            return;
        }
        ChatRequest request;
        try {
            request = Json::Read<ChatRequest>(req.body);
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
            res.set_content(Json::Write(response), JsonContentType);
        } catch (const UpstreamError& error) {
            Log::Error(std::string("companion-backend: POST /OpenAiChat upstream failure: ") + error.what());
            const bool timeout = error.ErrorKind() == UpstreamError::Kind::Timeout;
            SendError(res, 502, timeout ? "upstream_timeout" : "upstream_error",
                      std::string("The chat model server failed: ") + error.what());
        }
    }

    // The player's stored companion profile, when it reads as one: the responder may speak of what
    // the prompts leave out (traits, relationship). A value that is not a profile is no context.
    ChatContext ContextFor(const std::string& player)
    {
        ChatContext context;
        if (const auto stored = store_.LoadItem(player, ProfileKey)) {
            try {
                context.profile = Json::Read<PlayerBotConfiguration>(*stored);
            } catch (const JsonError&) {
            }
        }
        return context;
    }

    void GeoLocation(const httplib::Request& req, httplib::Response& res)
    {
        // With no country configured the stand-in knows none, and says so the way the public service
        // does for an address it cannot place.
        if (options_.geo.country.empty()) {
            SendJson(res, 200, JsonValue{{"status", "fail"}, {"message", "unknown location"}, {"query", req.remote_addr}});
            return;
        }
        const GeoData answer{"success", options_.geo.country, options_.geo.countryCode, req.remote_addr,
                             options_.geo.timezone};
        res.status = 200;
        res.set_content(Json::Write(answer), JsonContentType);
    }

    void Certificates(const httplib::Request&, httplib::Response& res)
    {
        SendJson(res, 200, JsonValue{{"keys", JsonValue::array()}});
    }

    // The pages the language screen opens in the browser; a deployment points those settings at its
    // own pages.
    void PrivacyPolicy(const httplib::Request&, httplib::Response& res)
    {
        SendPage(res, "Privacy policy",
                 "This local stand-in keeps an anonymous player id, its cloud items (the companion profile) and "
                 "hashed sign-in tokens in its own database on this machine. Nothing leaves this machine.");
    }

    void TermsOfUse(const httplib::Request&, httplib::Response& res)
    {
        SendPage(res, "Terms of use",
                 "This local stand-in of the companion's backend is for running the app on one machine. "
                 "Its answers are generated locally and carry no warranty.");
    }

    static void SendPage(httplib::Response& res, const char* title, const char* body)
    {
        res.status = 200;
        res.set_content(std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title +
                            "</title></head><body><h1>" + title + "</h1><p>" + body + "</p></body></html>",
                        "text/html; charset=utf-8");
    }

    std::int64_t NowSeconds() const
    {
        const auto now = options_.clock ? options_.clock() : std::chrono::system_clock::now();
        return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    }

    const BackendOptions options_;
    BackendStore store_;
    PlayerAuthenticator authenticator_;
    std::unique_ptr<ChatResponder> responder_;
    const ApplicationStateBuilder applicationState_;
    WideBacklogServer server_;
    std::vector<Route> routes_;
    std::thread listenThread_;
    std::atomic<bool> listenEnded_{false};
};

BackendServer::BackendServer() = default;

BackendServer::~BackendServer()
{
    Stop();
}

int BackendServer::Start(const BackendOptions& options)
{
    std::lock_guard lock(lifecycleMutex_);
    if (impl_) {
        throw BackendError("the backend is already running on port " + std::to_string(port_.load()));
    }
    if (options.databasePath.empty()) {
        throw BackendError("no database file given");
    }
    // The Debian cpp-httplib build writes to sockets without MSG_NOSIGNAL, so a client that
    // disconnects mid-answer would raise SIGPIPE and end the whole process. Only the default
    // action is replaced: a host program's own handler stays.
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        std::signal(SIGPIPE, SIG_IGN);
    }
    std::unique_ptr<Impl> impl;
    try {
        impl = std::make_unique<Impl>(options);
    } catch (const SqliteError& error) {
        throw BackendError(std::string("could not open the database: ") + error.what());
    }
    const int port = impl->Listen();
    impl_ = std::move(impl);
    port_.store(port);
    return port;
}

void BackendServer::Stop()
{
    // Held while the requests in flight finish, so a Start that follows finds the port free.
    // IsRunning and Port read the atomic and never wait for it.
    std::lock_guard lock(lifecycleMutex_);
    port_.store(0);
    impl_.reset();
}

bool BackendServer::IsRunning() const
{
    return port_.load() != 0;
}

int BackendServer::Port() const
{
    return port_.load();
}

} // namespace companion
