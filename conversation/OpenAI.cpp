/*
 * Carries a user's question to the backend and turns the reply into text to speak and a feeling.
 * GetChatAnswer builds the request, passes its JSON to MakeOpenAiHttpRequestAsync and, for a
 * non-empty answer, records it, reads the feeling, strips the name prefixes and raises the event,
 * in that order. The outcome of a request reaches later steps through two atomics: the error count
 * lengthens the next time-out, and the connectivity flag waits for Update to consume it.
 */
#include "conversation/OpenAI.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#include "config/CheckInternetConnectionService.h"
#include "config/ConfigurationManager.h"
#include "config/Languages.h"
#include "config/UserAutheticationService.h"
#include "conversation/ChatGenerator.h"
#include "conversation/ChatRequest.h"
#include "platform/async/MainThread.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/text/TextFormat.h"

namespace companion {

namespace {

// The first name of the list that occurs in the text; the list is in number order, so the smallest
// number wins when several occur.
template <class Feeling>
std::optional<ResponseFeeling> FindFeeling(std::string_view text) {
    // Matching is by substring and ignores where the name stands: "Upset, then Happy" gives Happy,
    // because number 0 is tried before number 1. The cast works because the three enumerations
    // number the same feelings alike.
    const auto& names = FeelingNames<Feeling>();
    for (std::size_t number = 0; number < names.size(); ++number) {
        if (text.find(names[number]) != std::string_view::npos) {
            return static_cast<ResponseFeeling>(static_cast<int>(number));
        }
    }
    return std::nullopt;
}

}  // namespace

OpenAI::OpenAI(HttpClient& http) : http_(http) {}

void OpenAI::Update() {
    // The failure may have been noticed on any thread; the probe always starts from here.
    if (_setCheckInternetConnection.exchange(false) && CheckInternetConnectionService != nullptr) {
        CheckInternetConnectionService->StartCheckInternetConnection();
    }
}

std::int32_t OpenAI::GetTimeout() {
    // With three errors in a row this gives 25 + 3 * 2 = 31 seconds.
    const std::int32_t timeout = OpenAiTimeOutSec + _openAiSuccesiveTimeOutCount.load() * _openAiTimeOutIncrement;
    _lastTimeOutTime.store(timeout);
    return timeout;
}

template <class Answer>
Task<std::optional<Answer>> OpenAI::MakeOpenAiHttpRequestAsync(std::string json, std::string_view endpoint,
                                                               CancellationToken cancellationToken) {
    // Taken once, before the loop, so a request repeated after a 401 keeps the time-out of the
    // first attempt.
    const std::int32_t timeout = GetTimeout();
    std::optional<std::string> refusedToken;
    try {
        // A token refused with 401 is renewed once and the request sent again; the second answer
        // stands, whatever it is.
        for (int attempt = 0;; ++attempt) {
            std::string accessToken;
            if (UserAutheticationService != nullptr) {
                auto fresh = UserAutheticationService->GetAccessTokenAsync(refusedToken);
                accessToken = co_await std::move(fresh);
            }
            HttpRequest request;
            request.method = "POST";
            request.url = ConfigurationManager::BackendServerUrl + "/" + std::string(endpoint);
            request.timeout = std::chrono::seconds(timeout);
            request.headers = {{"Authorization", "bearer " + accessToken},
                               {"Content-Type", "application/json; charset=utf-8"}};
            // Copied, not moved: the loop may need the same body for a second attempt.
            request.body = json;
            auto exchange = http_.Send(std::move(request), cancellationToken);
            const HttpResponse response = co_await std::move(exchange);
            if (response.status == 401 && attempt == 0 && UserAutheticationService != nullptr) {
                // Passed to the service on the next pass, so that it knows which token was
                // rejected; on the first pass the optional is empty.
                refusedToken = std::move(accessToken);
                continue;
            }
            if (response.IsSuccess()) {
                // A turn cancelled after its reply arrived is dropped without counting as an
                // error: neither the count nor the flag changes.
                if (cancellationToken.IsCancellationRequested()) {
                    Log::Info("MakeOpenAiHttpRequestAsync cancelled");
                    co_return std::nullopt;
                }
                _openAiSuccesiveTimeOutCount.store(0);
                co_return Json::Read<Answer>(response.body);
            }
            Log::Info(
                TextFormat::Format("MakeOpenAiHttpRequestAsync failed:{0}, error:{1}", response.status, response.body));
            co_return std::nullopt;
        }
    } catch (const std::exception& error) {
        _openAiSuccesiveTimeOutCount.fetch_add(1);
        Log::Error(error.what());
    } catch (...) {
        _openAiSuccesiveTimeOutCount.fetch_add(1);
        Log::Error("MakeOpenAiHttpRequestAsync: unknown error");
    }
    _setCheckInternetConnection.store(true);
    co_return std::nullopt;
}

Task<OpenAiResponse> OpenAI::GetChatAnswer(std::string userQuestion, CancellationToken cancellationToken) {
    if (ChatGenerator == nullptr) {
        throw std::logic_error("OpenAI.ChatGenerator is not set");
    }
    const ChatRequest request = ChatGenerator->GenerateNewChatQuestion(userQuestion);
    std::optional<ChatResponse> answer =
        co_await MakeOpenAiHttpRequestAsync<ChatResponse>(Json::Write(request), ChatEndpoint, cancellationToken);

    OpenAiResponse result;
    if (!answer || answer->content.empty()) {
        co_return result;
    }
    // The history keeps the answer as received, prefix included; only the spoken text loses it.
    ChatGenerator->OnOpenAiResponse(answer->content);
    result.responseFeeling = ExtractFeeling(answer->feeling);
    result.responseContent = RemoveBotNamePrefix(answer->content);
    OnOpenAiResponse.Raise(*answer);
    co_return result;
}

ResponseFeeling OpenAI::ExtractFeeling(std::string_view feelingString) const {
    const auto profile = Configuration != nullptr ? Configuration->PlayerBotConfiguration() : nullptr;
    const Languages language = profile ? LanguageFromName(profile->Language) : Languages::English;
    std::optional<ResponseFeeling> found;
    // With a Spanish profile "Tímido" is found at number 7 and becomes Shy, while "Dance" matches
    // no Spanish name and is found by the English search below at number 12.
    if (language == Languages::Español) {
        found = FindFeeling<ResponseFeeling_Sp>(feelingString);
    } else if (language == Languages::Română) {
        found = FindFeeling<ResponseFeeling_Ro>(feelingString);
    }
    if (!found) {
        found = FindFeeling<ResponseFeeling>(feelingString);
    }
    return found.value_or(ResponseFeeling::Neutral);
}

std::string OpenAI::RemoveBotNamePrefix(std::string_view text) const {
    const auto profile = Configuration != nullptr ? Configuration->PlayerBotConfiguration() : nullptr;
    if (!profile || !profile->BotName || profile->BotName->empty()) {
        // Without a name the "prefix" would be a bare colon, and every colon of the answer would go.
        return std::string(text);
    }
    const std::string prefix = *profile->BotName + ":";
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    // For the name "Bot" and the text "Bot: Hi. Bot: Bye" the prefix has 4 characters and matches
    // at 0 and 9. The pieces kept are " Hi. " and " Bye", blanks included. Each search resumes in
    // the original text behind the last match, so text joined by a removal is not searched again.
    for (std::size_t found = text.find(prefix); found != std::string_view::npos; found = text.find(prefix, position)) {
        out.append(text.substr(position, found - position));
        position = found + prefix.size();
    }
    out.append(text.substr(position));
    return out;
}

}  // namespace companion
