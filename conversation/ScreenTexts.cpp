#include "conversation/ScreenTexts.h"

#include "config/Languages.h"
#include "config/PlayerBotConfiguration.h"

namespace companion {

std::string ScreenTexts::For(const Messages& messages, const PlayerBotConfiguration* profile) {
    return For(messages, profile != nullptr ? LanguageName(LanguageFromName(profile->Language)) : "English");
}

std::string ScreenTexts::For(const Messages& messages, std::string_view language) {
    // Every language decision reads the name the same way: one the tables do not know is English.
    if (const auto found = messages.find(LanguageName(LanguageFromName(language))); found != messages.end())
        return found->second;
    if (const auto english = messages.find("English"); english != messages.end()) return english->second;
    return {};
}

std::string ScreenTexts::Literal(std::string_view text) {
    std::string literal;
    literal.reserve(text.size());
    for (const char c : text) {
        literal.push_back(c);
        if (c == '<') literal.append("\u200B");
    }
    return literal;
}

}  // namespace companion
