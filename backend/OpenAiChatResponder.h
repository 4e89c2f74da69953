#pragma once
// The forwarding chat responder: answers a turn with two calls to an OpenAI-compatible
// chat-completions server. The first sends the conversation (chatMessages) with the request's stop
// sequences and gives the answer's content; the second sends the feelings chat (FeelingsChats) and
// gives the feeling text. Usage is the sum of both calls, since both are paid for.
//
// Any failure of either call (unreachable, time-out, error status, an answer without a message)
// throws UpstreamError; nothing of a failed call is answered. Upstream bodies are never logged or
// passed on: they may echo the prompt or part of the key.
//
// Immutable after construction; Respond may be called from any thread at once.

#include "backend/BackendOptions.h"
#include "backend/ChatResponder.h"
#include "backend/UpstreamHttpClient.h"

namespace companion {

class OpenAiChatResponder : public ChatResponder {
public:
    // The chat server allows at most this many stop sequences; the app sends one.
    static constexpr std::size_t MaxStopSequences = 4;
    // The feeling is one word; a few tokens are plenty.
    static constexpr std::int32_t FeelingMaxTokens = 16;

    // Throws BackendError for a URL the client refuses (see UpstreamHttpClient).
    explicit OpenAiChatResponder(const BackendOptions::OpenAi& options);

    using ChatResponder::Respond;
    ChatResponse Respond(const ChatRequest& request, const ChatContext& context) override;

private:
    struct Completion {
        std::string content;
        Usage usage;
    };
    Completion Complete(const std::vector<ChatMessage>& messages, const std::vector<std::string>& stop,
                        std::int32_t maxTokens, float temperature) const;

    BackendOptions::OpenAi options_;
    UpstreamHttpClient client_;
};

}  // namespace companion
