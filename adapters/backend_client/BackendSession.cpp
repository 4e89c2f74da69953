/*
 * Trades a session token or a code for an access token and sends requests with it.
 * SignInAnonymously, SignInWithCode and Renew all go through SignIn, which posts the body and
 * hands a successful answer to Accept, where the player, tokens and expiry are replaced together.
 * SendAuthorized and FreshAccessToken call Renew when the access token is due or was refused. The
 * mutex is held only for short reads and writes of the state, never across a co_await, a file
 * access or a callback. LoadStoredSession has to run before the first anonymous sign-in for a
 * player from an earlier run to be found.
 */
#include "adapters/backend_client/BackendSession.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/net/HttpError.h"
#include "platform/services/AuthenticationErrors.h"

namespace companion {
namespace {

struct SessionTokenBody {
    std::string sessionToken;
};
COMPANION_JSON_RECORD(SessionTokenBody, sessionToken)

struct CodeBody {
    std::string code;
};
COMPANION_JSON_RECORD(CodeBody, code)

struct SignInAnswer {
    std::string playerId;
    std::string accessToken;
    std::string sessionToken;
    // Seconds, counted from the moment Accept handles the answer.
    std::int64_t expiresIn = 0;
};
COMPANION_JSON_RECORD(SignInAnswer, playerId, accessToken, sessionToken, expiresIn)

// The message of the backend's JSON error ({"error","message"}), or the status line.
std::string ServerMessage(const HttpResponse& answer) {
    try {
        const auto body = nlohmann::json::parse(answer.body);
        if (body.is_object()) {
            const auto message = body.find("message");
            // An empty message falls through to the status line, so the error text still says
            // something.
            if (message != body.end() && message->is_string() && !message->get_ref<const std::string&>().empty()) {
                return message->get<std::string>();
            }
        }
    } catch (const nlohmann::json::exception&) {
        // Not the backend's error form: the status says enough.
    }
    return answer.StatusText();
}

// The error a refused or failed sign-in exchange raises. The platform's callers tell a rate limit
// by this exact text.
std::exception_ptr SignInError(const HttpResponse& answer) {
    // Tested before the 4xx range, which contains 429: as an AuthenticationException it would make
    // SignInAnonymously drop a stored session merely because of a rate limit.
    if (answer.status == 429) return std::make_exception_ptr(RequestFailedException("Rate limit has been exceeded"));
    // These statuses count as a refusal of the credentials. Others, such as 503, become
    // RequestFailedException below, which leaves the stored session in place for a later try.
    if ((answer.status >= 400 && answer.status < 500) || answer.status == 501) {
        return std::make_exception_ptr(AuthenticationException(ServerMessage(answer)));
    }
    return std::make_exception_ptr(RequestFailedException(ServerMessage(answer)));
}

std::string TrimmedBase(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace

std::shared_ptr<BackendSession> BackendSession::Create(HttpClient& http, BackendClientOptions options) {
    return std::shared_ptr<BackendSession>(new BackendSession(http, std::move(options)));
}

// baseUrl_ and file_ read options_, not the moved-from parameter, so options_ must stay declared
// before them in the class.
BackendSession::BackendSession(HttpClient& http, BackendClientOptions options)
    : http_(http),
      options_(std::move(options)),
      baseUrl_(TrimmedBase(options_.baseUrl)),
      file_(options_.sessionTokenFile) {}

void BackendSession::LoadStoredSession() {
    // The file is read before the lock is taken, so other threads do not wait on the disk. A file
    // without a usable token sets sessionToken_ to empty.
    auto stored = file_.Load();
    std::lock_guard lock(mutex_);
    sessionToken_ = std::move(stored);
}

std::chrono::steady_clock::time_point BackendSession::Now() const {
    return options_.clock ? options_.clock() : std::chrono::steady_clock::now();
}

bool BackendSession::AccessTokenIsDue() const {
    // The clock may be a caller's function, so it is asked before the mutex is locked.
    const auto now = Now();
    std::lock_guard lock(mutex_);
    // With a margin of 30 s and an expiry at 100 s, the token is due from 70 s on. Before a
    // sign-in the expiry is only the clock's epoch, so callers check first that an access token
    // exists.
    return now + options_.renewalMargin >= accessExpiresAt_;
}

std::optional<std::string> BackendSession::PlayerId() const {
    std::lock_guard lock(mutex_);
    return playerId_;
}

std::optional<std::string> BackendSession::AccessToken() const {
    std::lock_guard lock(mutex_);
    return accessToken_;
}

bool BackendSession::HasStoredSession() const {
    std::lock_guard lock(mutex_);
    return sessionToken_.has_value();
}

void BackendSession::SetExpiredCallback(std::function<void()> expired) {
    std::lock_guard lock(mutex_);
    expired_ = std::move(expired);
}

void BackendSession::Accept(const HttpResponse& answer) {
    // The answer is parsed and checked in full before any member changes, so a bad answer leaves
    // the previous sign-in as it was.
    SignInAnswer signIn;
    try {
        signIn = Json::Read<SignInAnswer>(answer.body);
    } catch (const JsonError&) {
        // The reader's message may quote the answer, which holds tokens.
        throw RequestFailedException("The backend's sign-in answer is malformed.");
    }
    if (signIn.playerId.empty() || signIn.accessToken.empty() ||
        !SessionTokenFile::IsPlausibleToken(signIn.sessionToken)) {
        throw RequestFailedException("The backend's sign-in answer is incomplete.");
    }
    // A negative lifetime is clamped to 0, which makes the token due at its next use. A lifetime
    // of 60 s with a 30 s margin leads to renewal from 30 s after this point.
    const auto expiresAt = Now() + std::chrono::seconds(std::max<std::int64_t>(0, signIn.expiresIn));
    bool sessionChanged;
    {
        std::lock_guard lock(mutex_);
        // Compared before the assignment below overwrites the old token. An answer that repeats
        // the session token then needs no file write.
        sessionChanged = sessionToken_ != signIn.sessionToken;
        playerId_ = signIn.playerId;
        accessToken_ = signIn.accessToken;
        sessionToken_ = signIn.sessionToken;
        accessExpiresAt_ = expiresAt;
    }
    if (!sessionChanged) return;
    try {
        file_.Save(signIn.sessionToken);
    } catch (const std::exception& error) {
        // Signed in all the same; only the next start loses this player.
        Log::Warning(std::string("The session could not be stored, so the next start signs in as a new player: ") +
                     error.what());
    }
}

Task<void> BackendSession::SignIn(Route route, std::string body) {
    // The local shared_ptr keeps the session, and so http_ and options_, usable after a suspension
    // even if every other owner has let go.
    auto self = shared_from_this();
    HttpRequest request;
    request.method = "POST";
    request.url = baseUrl_ + (route == Route::Anonymous ? "/auth/anonymous" : "/auth/code");
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::move(body);
    request.timeout = options_.requestTimeout;

    // Stays empty when the exchange throws HttpError, which is how a transport failure is told
    // from an answer with an error status.
    std::optional<HttpResponse> answer;
    std::string failure;
    try {
        auto exchange = http_.Send(std::move(request));
        answer = co_await std::move(exchange);
    } catch (const HttpError& error) {
        failure = error.what();
    }
    if (!answer) throw RequestFailedException("The sign-in request failed: " + failure);
    if (!answer->IsSuccess()) std::rethrow_exception(SignInError(*answer));
    Accept(*answer);
}

Task<void> BackendSession::SignInAnonymously(bool createAccount) {
    auto self = shared_from_this();
    std::optional<std::string> stored;
    {
        std::lock_guard lock(mutex_);
        stored = sessionToken_;
    }
    if (stored) {
        bool refused = false;
        // Tasks and their arguments are made before each co_await, never inside it: GCC 12
        // destroys some temporaries of a co_await expression twice.
        std::string body = Json::Write(SessionTokenBody{*stored});
        try {
            auto signIn = SignIn(Route::Anonymous, std::move(body));
            co_await std::move(signIn);
            co_return;
        } catch (const AuthenticationException&) {
            // The caller did not ask for a new player, so the stored token is kept in memory and
            // on disk and the refusal is passed on.
            if (!createAccount) throw;
            // C++ forbids co_await inside a handler, so the handler only records the refusal and
            // the second sign-in follows outside it. A RequestFailedException is not caught here:
            // a backend that is merely down must not cost the player their stored session.
            refused = true;
        }
        if (refused) {
            // The backend no longer knows this session (expired, or its database was reset).
            Log::App("The stored session was refused; signing in as a new player.");
            {
                std::lock_guard lock(mutex_);
                // Another sign-in may have replaced the token during the suspension, so only the
                // token that was refused is dropped.
                if (sessionToken_ == stored) sessionToken_.reset();
            }
            try {
                file_.Clear();
            } catch (const std::exception& error) {
                // Not fatal: when the sign-in below brings a new session token, Accept saves it
                // over the old file.
                Log::Warning(std::string("The refused session could not be removed: ") + error.what());
            }
        }
    } else if (!createAccount) {
        throw AuthenticationException("No player is stored on this device, and creating one was not asked for.");
    }
    // Reached with no stored token or after a refusal, in both cases with createAccount set. The
    // body carries no session token, which asks for a new player.
    auto signIn = SignIn(Route::Anonymous, "{}");
    co_await std::move(signIn);
}

Task<void> BackendSession::SignInWithCode(std::string authorizationCode) {
    auto self = shared_from_this();
    std::string body = Json::Write(CodeBody{std::move(authorizationCode)});
    auto signIn = SignIn(Route::Code, std::move(body));
    co_await std::move(signIn);
}

Task<void> BackendSession::Renew() {
    auto self = shared_from_this();
    std::optional<std::string> stored;
    {
        std::lock_guard lock(mutex_);
        stored = sessionToken_;
    }
    // Without a session token the anonymous route would create a new player instead of renewing
    // this one.
    if (!stored) throw RequestFailedException("The access token has expired and there is no session to renew it.");
    bool refused = false;
    std::string body = Json::Write(SessionTokenBody{*stored});
    try {
        auto signIn = SignIn(Route::Anonymous, std::move(body));
        co_await std::move(signIn);
    } catch (const AuthenticationException&) {
        refused = true;
    }
    if (refused) {
        std::function<void()> expired;
        {
            std::lock_guard lock(mutex_);
            // Copied so that it runs after the lock is released: the mutex is not recursive, and a
            // callback that asked for PlayerId would otherwise deadlock.
            expired = expired_;
        }
        if (expired) expired();
        throw RequestFailedException("The session has expired; sign in again.");
    }
}

Task<std::string> BackendSession::FreshAccessToken(std::optional<std::string> refusedToken) {
    auto self = shared_from_this();
    const auto current = AccessToken();
    if (!current) throw RequestFailedException("The player is not signed in.");
    // If token A was refused but B is held by now, another call has renewed it already, and B is
    // returned without a further exchange unless it is due itself.
    if (AccessTokenIsDue() || (refusedToken && *refusedToken == *current)) {
        auto renewal = Renew();
        co_await std::move(renewal);
    }
    const auto renewed = AccessToken();
    if (!renewed) throw RequestFailedException("The player is not signed in.");
    co_return *renewed;
}

Task<HttpResponse> BackendSession::SendAuthorized(HttpRequest request) {
    auto self = shared_from_this();
    if (!AccessToken()) throw RequestFailedException("The player is not signed in.");
    // Renewing ahead of time spares a request that would probably come back with 401.
    if (AccessTokenIsDue()) {
        auto renewal = Renew();
        co_await std::move(renewal);
    }

    // Sends at most twice: a 401 on attempt 0 renews and loops, while a 401 on attempt 1 is
    // returned to the caller.
    for (int attempt = 0;; ++attempt) {
        // A fresh copy per attempt keeps the body for the retry and leaves the first attempt's
        // Authorization header out of it.
        HttpRequest signed_ = request;
        // Read again on each attempt, so the retry carries the renewed token.
        signed_.headers.emplace_back("Authorization", "bearer " + AccessToken().value_or(""));
        if (!signed_.timeout) signed_.timeout = options_.requestTimeout;
        std::optional<HttpResponse> answer;
        std::string failure;
        try {
            auto exchange = http_.Send(std::move(signed_));
            answer = co_await std::move(exchange);
        } catch (const HttpError& error) {
            failure = error.what();
        }
        if (!answer) throw RequestFailedException("The request to the backend failed: " + failure);
        // A token the backend no longer accepts is renewed once; a second refusal is the answer.
        if (answer->status == 401 && attempt == 0) {
            auto renewal = Renew();
            co_await std::move(renewal);
            continue;
        }
        // Error statuses are returned, not thrown, so the caller must check IsSuccess.
        co_return std::move(*answer);
    }
}

}  // namespace companion
