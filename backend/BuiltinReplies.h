#pragma once
// The offline responder's replies: for each intent a few forms in English, Romanian and Spanish,
// with the feeling each intent answers with. Placeholders: {player} (the user's name), {bot} (the
// companion's name), {traits} (its traits as a spoken list), {relation} (the relationship),
// {country}, {said} (the user's statement, as said) and {reflected} (an English statement in the
// first person turned to the second: "I am tired" -> "you are tired"). A form is used only when
// every placeholder it holds has a value. No form holds a colon: the stop sequence is the user's
// name and a colon, and with no name a bare colon.

#include <string_view>
#include <vector>

#include "backend/BuiltinIntent.h"
#include "config/Languages.h"
#include "conversation/ResponseFeeling.h"

namespace companion {

class BuiltinReplies {
public:
    static const std::vector<std::string_view>& Forms(BuiltinIntent intent, Languages language);
    // Follow-ups added to a form once every form of its intent was said in the conversation.
    static const std::vector<std::string_view>& FollowUps(Languages language);
    static std::string_view QuoteForm(Languages language);     // {quoted} is the character
    static std::string_view Continuation(Languages language);  // the user's next line a model runs on with
    static std::string_view ListJoiner(Languages language);    // " and ", " și ", " y "
    static ResponseFeeling FeelingOf(BuiltinIntent intent);
};

}  // namespace companion
