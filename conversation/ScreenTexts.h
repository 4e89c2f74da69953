#pragma once
// What the conversation's screen components (the subtitles, the chat log, the typed question, the
// speech-input notice) share about their texts: the app's own texts are held in small tables keyed
// by the names of the languages, as the speak button's are, and looked up for the profile's
// language; what others said (the user's question, the companion's answer) is shown literally.
// Stateless; safe from any thread.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace companion {

struct PlayerBotConfiguration;

class ScreenTexts {
public:
    using Messages = std::map<std::string, std::string, std::less<>>;

    // The text of the table for the profile's language (English without a profile or for a
    // language the table lacks); empty when the table has neither.
    static std::string For(const Messages& messages, const PlayerBotConfiguration* profile);
    static std::string For(const Messages& messages, std::string_view language);
    // The text as a rich-text label shows it literally: a "<" is followed by a zero-width space, so
    // that a question or an answer holding "<size=200>" or "<color=...>" is read, not obeyed.
    static std::string Literal(std::string_view text);
};

}  // namespace companion
