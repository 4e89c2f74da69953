#pragma once
// Builds a chat request the way the app's chat generator does from the backend's own
// configuration: the three name patterns replaced (names brace-escaped in the description), the
// quotes pattern filled or emptied, the language's date line appended and formatted with a date,
// the feelings question formatted with the language's feelings list. Building one proves the
// configured texts are valid format strings.

#include <string>

#include "backend/ApplicationStateBuilder.h"
#include "config/Languages.h"
#include "conversation/ChatRequest.h"
#include "conversation/ResponseFeeling.h"
#include "platform/text/TextFormat.h"

namespace companion::testing {

inline void ReplaceAllIn(std::string& text, std::string_view pattern, std::string_view with) {
    for (auto at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + with.size())) {
        text.replace(at, pattern.size(), with);
    }
}

struct AppChat {
    Languages language = Languages::English;
    std::string player = "Ana";
    std::string bot = "Max";
    std::string question = "hello";
    std::string quoted = "None";  // the localized quoted character
    std::string country = "Unkown";
};

inline std::string FeelingsList(Languages language) {
    const auto& names = language == Languages::Română    ? ResponseFeeling_RoNames
                        : language == Languages::Español ? ResponseFeeling_SpNames
                                                         : ResponseFeelingNames;
    std::string list;
    for (const auto name : names) {
        list += std::string(name) + ", ";
    }
    list.resize(list.size() - 2);
    return list + ".";
}

inline ChatRequest MakeAppChatRequest(const AppChat& chat, const ResponseApplicationState& state) {
    const ChatConfiguration& config = state.ChatConfigurations.ForLanguage(chat.language);
    const bool quoting = chat.quoted != "None" && chat.quoted != "No Custumization";
    const auto replace = [&](std::string text, bool formatSafe) {
        ReplaceAllIn(text, "{PlayerName}", formatSafe ? TextFormat::Escape(chat.player) : chat.player);
        ReplaceAllIn(text, "{QuotedCharacter}", formatSafe ? TextFormat::Escape(chat.quoted) : chat.quoted);
        ReplaceAllIn(text, "{BotName}", formatSafe ? TextFormat::Escape(chat.bot) : chat.bot);
        return text;
    };
    std::string description = replace(config.BotDescription, true);
    ReplaceAllIn(description, "{QuotesDescriotion}", quoting ? replace(config.QuotesDescriotion, true) : "");
    const char* dateLine = chat.language == Languages::Română    ? " Data curenta:{0}"
                           : chat.language == Languages::Español ? " Fecha actual:{0}"
                                                                 : " Current date:{0}";
    const std::string suffix = quoting ? replace(config.UserQuestionSufix, false) : "";

    ChatRequest request;
    request.chatMessages.push_back(
        {TextFormat::Format(description + dateLine, std::string("12/3/2024 18:05")), config.BotDescryptionMessageRole});
    request.chatMessages.push_back({chat.player + ": " + chat.question + ". " + suffix, "user"});
    request.FeelingsChats.push_back({config.FeelingSystem, "system"});
    request.FeelingsChats.push_back(
        {TextFormat::Format(config.FeelingQuestion, FeelingsList(chat.language)) + chat.question, "user"});
    request.stop.push_back(chat.player + ":");
    request.quotedName = chat.quoted;
    return request;
}

inline ChatRequest MakeAppChatRequest(const AppChat& chat) {
    const ApplicationStateBuilder builder{BackendOptions{}};
    return MakeAppChatRequest(chat, builder.Build(chat.country, "Europe"));
}

}  // namespace companion::testing
