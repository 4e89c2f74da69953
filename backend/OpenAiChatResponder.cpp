/*
 * Turns a chat request into one or two chat-completion calls and adds up their usage. Respond
 * decides which calls are made and with which limits; Complete builds the JSON body, posts it and
 * checks the answer step by step before reading from it. Missing message text or token counts are
 * tolerated, while a wrong status or shape throws. A response is returned only when the calls it
 * needs have succeeded.
 */
#include "backend/OpenAiChatResponder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "backend/UpstreamError.h"

namespace companion {

namespace {

// Usage is informative, so a bad count never fails the turn: a missing or non-integer field reads
// as 0, -5 becomes 0 and 3000000000 becomes 2147483647.
std::int32_t ReadCount(const nlohmann::json& usage, const char* name) {
    const auto found = usage.find(name);
    if (found == usage.end() || !found->is_number_integer()) {
        return 0;
    }
    const auto value = found->get<std::int64_t>();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

// Summed in 64 bits and capped, because a signed 32-bit overflow would be undefined: 2147483647 +
// 10 stays 2147483647.
std::int32_t Add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{a} + b, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

OpenAiChatResponder::OpenAiChatResponder(const BackendOptions::OpenAi& options)
    : options_(options), client_(options.url, options.apiKey, options.timeout) {}

OpenAiChatResponder::Completion OpenAiChatResponder::Complete(const std::vector<ChatMessage>& messages,
                                                              const std::vector<std::string>& stop,
                                                              std::int32_t maxTokens, float temperature) const {
    nlohmann::ordered_json body;
    body["model"] = options_.model;
    // ordered_json keeps its members in a vector, so adding another key to body may move this
    // array; list must not be used after that.
    auto& list = body["messages"] = nlohmann::ordered_json::array();
    for (const auto& message : messages) {
        list.push_back({{"role", message.role}, {"content", message.content}});
    }
    std::vector<std::string> stops;
    for (const auto& sequence : stop) {
        // Empty sequences do not use up a place, and those past the maximum are dropped: "", a, b,
        // c, d, e goes out as a, b, c, d.
        if (!sequence.empty() && stops.size() < MaxStopSequences) {
            stops.push_back(sequence);
        }
    }
    // The field is left out, not sent as an empty array, when no sequence remains.
    if (!stops.empty()) {
        body["stop"] = stops;
    }
    body["max_tokens"] = maxTokens;
    // Through a rounded double, so 0.8f goes out as 0.8 and not as 0.800000011920929.
    body["temperature"] = std::round(static_cast<double>(temperature) * 1000.0) / 1000.0;

    const auto answer = client_.Post(body.dump());
    // Only the status goes into the message, never the body.
    if (answer.status < 200 || answer.status >= 300) {
        throw UpstreamError(UpstreamError::Kind::Status,
                            "the chat server answered with status " + std::to_string(answer.status));
    }
    // With exceptions turned off, malformed text yields a discarded value, so the caller sees
    // UpstreamError and not the JSON library's own exception.
    const auto parsed = nlohmann::json::parse(answer.body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        throw UpstreamError(UpstreamError::Kind::BadAnswer, "the chat server's answer is not JSON");
    }
    const auto choices = parsed.find("choices");
    // The order matters: the array must be known to be non-empty before its first element is
    // touched. Further choices are ignored.
    if (choices == parsed.end() || !choices->is_array() || choices->empty() || !(*choices)[0].is_object()) {
        throw UpstreamError(UpstreamError::Kind::BadAnswer, "the chat server's answer has no choices");
    }
    const auto& choice = (*choices)[0];
    const auto message = choice.find("message");
    if (message == choice.end() || !message->is_object()) {
        throw UpstreamError(UpstreamError::Kind::BadAnswer, "the chat server's answer has no message");
    }
    Completion completion;
    const auto content = message->find("content");
    // Absent or null content gives an empty string; content of another type, such as an array of
    // parts, is refused below.
    if (content != message->end() && content->is_string()) {
        completion.content = content->get<std::string>();
    } else if (content != message->end() && !content->is_null()) {
        throw UpstreamError(UpstreamError::Kind::BadAnswer, "the chat server's message content is not text");
    }
    if (const auto usage = parsed.find("usage"); usage != parsed.end() && usage->is_object()) {
        completion.usage.prompt_tokens = ReadCount(*usage, "prompt_tokens");
        completion.usage.completion_tokens = ReadCount(*usage, "completion_tokens");
        completion.usage.total_tokens = ReadCount(*usage, "total_tokens");
    }
    return completion;
}

ChatResponse OpenAiChatResponder::Respond(const ChatRequest& request, const ChatContext& /*context*/) {
    // The calls run one after the other, so their waiting times add up, and a failure here means
    // the second is never sent.
    const Completion answer = Complete(request.chatMessages, request.stop, options_.maxTokens, options_.temperature);
    ChatResponse response;
    response.content = answer.content;
    response.usage = answer.usage;
    // Without a feelings chat there is no second call, and the usage is that of the first alone.
    if (!request.FeelingsChats.empty()) {
        // No stop sequences, a fixed token limit and temperature 0 here: the configured values
        // apply to the conversation only.
        const Completion feeling = Complete(request.FeelingsChats, {}, FeelingMaxTokens, 0.0f);
        response.feeling = feeling.content;
        response.usage.prompt_tokens = Add(response.usage.prompt_tokens, feeling.usage.prompt_tokens);
        response.usage.completion_tokens = Add(response.usage.completion_tokens, feeling.usage.completion_tokens);
        response.usage.total_tokens = Add(response.usage.total_tokens, feeling.usage.total_tokens);
    }
    return response;
}

}  // namespace companion
