#pragma once
// BackendCloudKeyValueStore: the signed-in player's cloud key-value store on companion-backend:
// PUT, GET and DELETE on /cloud/items/{key}, one exchange per key, with the session's access token
// (renewed when needed, see BackendSession). A key travels percent-encoded as one path segment, so
// "/", "?", "#" or "%2F" in it are part of the key and never change the route. A value is any UTF-8
// string. A key that holds nothing answers 404 and is missing from a load's map; deleting it is no
// error. Every other failure fails the task with RequestFailedException (the backend's message, or
// the exchange's error), never quoting a value or a token.
//
// Thread rules: call from the main thread; the tasks complete on any thread. The session must be
// signed in.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "adapters/backend_client/BackendSession.h"
#include "platform/services/CloudKeyValueStore.h"

namespace companion {

class BackendCloudKeyValueStore final : public CloudKeyValueStore {
public:
    explicit BackendCloudKeyValueStore(std::shared_ptr<BackendSession> session);

    Task<void> SaveAsync(std::map<std::string, std::string> data) override;
    Task<std::map<std::string, std::string>> LoadAsync(std::set<std::string> keys) override;
    Task<void> DeleteAsync(std::string key) override;

private:
    // Static: the coroutines use it after a suspension, when the store itself may be gone.
    static std::string ItemUrl(const BackendSession& session, const std::string& key);

    std::shared_ptr<BackendSession> session_;
};

}  // namespace companion
