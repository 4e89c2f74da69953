/*
 * Turns a save, load or delete into one HTTP exchange per key, sent through the shared session,
 * which adds the credentials and renews them when needed. The coroutines copy session_ into a
 * local before their first co_await and use only that copy afterwards. Keys go one after another
 * in the sorted order of the map or set, and the first failure ends the call, so items saved or
 * read before it are not rolled back or returned.
 */
#include "adapters/backend_client/BackendCloudKeyValueStore.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "adapters/curl/UrlEscape.h"
#include "platform/json/Json.h"
#include "platform/services/AuthenticationErrors.h"

namespace companion {
namespace {

// The JSON form of an item in both directions: the body of a PUT and the answer to a GET.
struct ItemBody {
    std::string value;
};
COMPANION_JSON_RECORD(ItemBody, value)

std::string Failure(const std::string& what, const HttpResponse& answer) {
    std::string detail = answer.StatusText();
    try {
        const auto body = nlohmann::json::parse(answer.body);
        // The order matters: operator[] on a const json must not be given a missing key, so
        // contains comes first.
        if (body.is_object() && body.contains("message") && body["message"].is_string()) {
            detail += ": " + body["message"].get<std::string>();
        }
    } catch (const nlohmann::json::exception&) {
        // Not the backend's error form: the status says enough.
    }
    return what + " failed: " + detail;
}

}  // namespace

BackendCloudKeyValueStore::BackendCloudKeyValueStore(std::shared_ptr<BackendSession> session)
    : session_(std::move(session)) {}

std::string BackendCloudKeyValueStore::ItemUrl(const BackendSession& session, const std::string& key) {
    return session.BaseUrl() + "/cloud/items/" + UrlEscape::Component(key);
}

Task<void> BackendCloudKeyValueStore::SaveAsync(std::map<std::string, std::string> data) {
    auto session = session_;
    for (const auto& [key, value] : data) {
        HttpRequest request;
        request.method = "PUT";
        request.url = ItemUrl(*session, key);
        request.headers = {{"Content-Type", "application/json"}};
        request.body = Json::Write(ItemBody{value});
        auto exchange = session->SendAuthorized(std::move(request));
        const auto answer = co_await std::move(exchange);
        if (!answer.IsSuccess()) throw RequestFailedException(Failure("Cloud save", answer));
    }
}

Task<std::map<std::string, std::string>> BackendCloudKeyValueStore::LoadAsync(std::set<std::string> keys) {
    auto session = session_;
    std::map<std::string, std::string> found;
    for (const auto& key : keys) {
        HttpRequest request;
        request.url = ItemUrl(*session, key);
        auto exchange = session->SendAuthorized(std::move(request));
        const auto answer = co_await std::move(exchange);
        // Tested before IsSuccess, since 404 means an absent key here and must not fail the whole
        // load.
        if (answer.status == 404) continue;
        if (!answer.IsSuccess()) throw RequestFailedException(Failure("Cloud load", answer));
        try {
            // A missing "value" member would read as an empty string; the backend always sends one.
            if (!nlohmann::json::parse(answer.body).contains("value")) throw JsonError("no value");
            found.emplace(key, Json::Read<ItemBody>(answer.body).value);
        } catch (const std::exception&) {
            // The parser's message could quote the stored value.
            throw RequestFailedException("Cloud load failed: the backend's answer is malformed.");
        }
    }
    co_return found;
}

Task<void> BackendCloudKeyValueStore::DeleteAsync(std::string key) {
    auto session = session_;
    HttpRequest request;
    request.method = "DELETE";
    request.url = ItemUrl(*session, key);
    auto exchange = session->SendAuthorized(std::move(request));
    const auto answer = co_await std::move(exchange);
    // 404 counts as done, so deleting the same key twice succeeds both times.
    if (!answer.IsSuccess() && answer.status != 404) throw RequestFailedException(Failure("Cloud delete", answer));
}

}  // namespace companion
