#pragma once
// OpenAI performs one chat turn against the app's own backend (which fronts the chat model; the app
// never talks to the model itself): it asks ChatGenerator for the request, posts it to
// BackendServerUrl + "/OpenAiChat" with the player's access token as bearer credential, lets
// ChatGenerator record the answer, reads the answer's feeling in the profile language (or English)
// and removes the companion's "Name:" prefixes from the text to speak.
//
// Every failure of the exchange ends the turn with an empty answer and Neutral; only a request that
// cannot be built fails the task. The time-out of a request is 25 seconds plus 2 for every request
// in a row that ended in an error (a time-out, a cancellation, a network error, an unreadable
// body); an answer that is read brings it back to 25, and an error status from the backend leaves
// the count as it is. After an error the next frame asks the connectivity monitor for a probe.
//
// The exchange takes its settings (time-out, header, body) from the request itself, so one shared
// HttpClient serves every turn: there is no per-request client to create and release. Each request
// asks the sign-in service for a fresh access token (renewed when due); a 401 renews it once and the
// request is sent again. The token goes only into the "Authorization" header and is never logged.
//
// Threads: GetChatAnswer runs on the conversation turn's thread, usually a worker; its
// continuation after the send runs where the HTTP layer completes (on the main thread when it was
// started there). Several turns may be in flight at once. The failure count, the last time-out and
// the connectivity flag are atomics; Update, the frame step that starts the probe, runs on the main
// thread. OnOpenAiResponse subscribers run on the turn's thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "conversation/ChatResponse.h"
#include "conversation/OpenAiResponse.h"
#include "conversation/ResponseFeeling.h"
#include "platform/async/CancellationToken.h"
#include "platform/async/Event.h"
#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class ChatGenerator;
class CheckInternetConnectionService;
class ConfigurationManager;
class HttpClient;
class UserAutheticationService;

using OpenAiResponseDelegate = std::function<void(const ChatResponse&)>;

class OpenAI : public Component {
public:
    static constexpr std::string_view ChatEndpoint = "OpenAiChat";
    static constexpr std::int32_t OpenAiTimeOutSec = 25;

    explicit OpenAI(HttpClient& http);

    SceneRef<companion::ChatGenerator> ChatGenerator;
    SceneRef<ConfigurationManager> Configuration;
    SceneRef<companion::UserAutheticationService> UserAutheticationService;
    SceneRef<companion::CheckInternetConnectionService> CheckInternetConnectionService;
    // Raised after every non-empty answer with the backend's answer record as received.
    Event<const ChatResponse&> OnOpenAiResponse;

    // One chat turn. Completes with the answer, or with an empty text and Neutral for every failure
    // of the exchange; fails only when the request cannot be built or an error escapes the
    // recording of the answer or a subscriber.
    Task<OpenAiResponse> GetChatAnswer(std::string userQuestion, CancellationToken cancellationToken = {});
    // The time-out in seconds of the most recent request; 0 before the first.
    std::int32_t GetLastTimeout() const { return _lastTimeOutTime.load(); }
    // Consecutive requests that ended in an error.
    std::int32_t SuccessiveTimeOutCount() const { return _openAiSuccesiveTimeOutCount.load(); }

    // The first feeling name that occurs in the text (exact, case-sensitive), smallest number
    // first: the profile language's names first for Spanish and Romanian, then the English names;
    // Neutral when none occurs.
    ResponseFeeling ExtractFeeling(std::string_view feelingString) const;
    // The text without any occurrence of the companion's name directly followed by ":". With no
    // name there is no prefix, and the text is returned as it is.
    std::string RemoveBotNamePrefix(std::string_view text) const;

protected:
    void Update() override;

private:
    static constexpr std::int32_t _openAiTimeOutIncrement = 2;

    // Computes and records the time-out of a new request.
    std::int32_t GetTimeout();
    // The POST to the backend; absent on any failure (see the header comment).
    template <class Answer>
    Task<std::optional<Answer>> MakeOpenAiHttpRequestAsync(std::string json, std::string_view endpoint,
                                                           CancellationToken cancellationToken);

    HttpClient& http_;
    std::atomic<bool> _setCheckInternetConnection{false};
    std::atomic<std::int32_t> _lastTimeOutTime{0};
    std::atomic<std::int32_t> _openAiSuccesiveTimeOutCount{0};
};

}  // namespace companion
