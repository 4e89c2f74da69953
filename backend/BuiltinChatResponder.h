#pragma once
// The offline chat responder: a deterministic stand-in for a chat model, so the app works with no
// network and tests get the same answer for the same request.
//
// - Language: read from the request itself, from the date line the app puts in its dated system
//   message (" Data curenta:", " Fecha actual:"), else from the feelings list; English otherwise.
// - Answer: what the question asks (BuiltinIntent: its name, the player's name, how it is, where it
//   lives, what it likes, who it is, the relationship, a joke, thanks, a greeting, goodbye, ...),
//   said as the companion: its name and the player's come from the prompt, its traits and the
//   relationship from the player's stored profile (ChatContext). Other statements are reflected
//   back; other questions get an open answer. Each intent has a few forms, and a form already said
//   in the conversation (the request's history) is not said again. It addresses the player by name
//   and, with a quoted character, quotes them.
// - Stop sequences: like a model, the reply is generated followed by the player's next line
//   ("\nAna: ..."), and the text is cut at the first stop sequence, as a model server would.
// - Feeling: one name of the request's feelings list, in the request's language.
// - Usage: word and punctuation tokens of the prompt and of the answer.
//
// Stateless; Respond may be called from any thread at once.

#include <cstdint>
#include <string>
#include <string_view>

#include "backend/ChatResponder.h"
#include "config/Languages.h"

namespace companion {

class BuiltinChatResponder : public ChatResponder {
public:
    using ChatResponder::Respond;
    ChatResponse Respond(const ChatRequest& request, const ChatContext& context) override;

    static Languages DetectLanguage(const ChatRequest& request);
    // The tokens of a text: each run of letters and digits (any non-ASCII byte counts as a letter)
    // and each other visible character.
    static std::int32_t CountTokens(std::string_view text);
};

}  // namespace companion
