#pragma once
// Answers one chat turn of POST /OpenAiChat: a ChatRequest in, a ChatResponse out. The backend
// holds one responder, chosen by --responder: the offline BuiltinChatResponder or the forwarding
// OpenAiChatResponder. The context is what the backend knows beyond the request (the player's
// stored profile); a responder may ignore it.
//
// Thread rules: Respond is called from the HTTP server's worker threads, several at once.
// It throws UpstreamError when the answer depends on a peer that failed.

#include "backend/ChatContext.h"
#include "conversation/ChatRequest.h"
#include "conversation/ChatResponse.h"

namespace companion {

class ChatResponder {
public:
    virtual ~ChatResponder() = default;
    virtual ChatResponse Respond(const ChatRequest& request, const ChatContext& context) = 0;
    ChatResponse Respond(const ChatRequest& request) { return Respond(request, ChatContext{}); }
};

}  // namespace companion
