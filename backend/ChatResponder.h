#pragma once
// Answers one chat turn of POST /OpenAiChat: a ChatRequest in, a ChatResponse out. The backend
// holds one responder, chosen by --responder: the offline BuiltinChatResponder or the forwarding
// OpenAiChatResponder.
//
// Thread rules: Respond is called from the HTTP server's worker threads, several at once.
// It throws UpstreamError when the answer depends on a peer that failed.

#include "conversation/ChatRequest.h"
#include "conversation/ChatResponse.h"

namespace companion {

class ChatResponder {
public:
    virtual ~ChatResponder() = default;
    virtual ChatResponse Respond(const ChatRequest& request) = 0;
};

} // namespace companion
