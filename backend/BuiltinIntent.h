#pragma once
// What a question asks of the offline responder: a small fixed set of intents recognised from
// phrases in English, Romanian and Spanish, matched on whole words after lower-casing and folding
// the accents away (speech recognition writes "buna" as often as "bună"). Anything else is an open
// question or a statement. Stateless; safe from any thread.

#include <string>
#include <string_view>

namespace companion {

enum class BuiltinIntent {
    AskPlayerName,
    AskBotName,
    AboutSelf,
    Relationship,
    HowAreYou,
    WhereDoYouLive,
    WhatDoYouLike,
    Joke,
    Laugh,
    Thanks,
    Goodbye,
    Greeting,
    Dance,
    Upset,
    Love,
    Weather,
    OpenQuestion,
    Statement,
};

class BuiltinIntentClassifier {
public:
    static BuiltinIntent Classify(std::string_view question);
    // Lower case, accents folded to their base letters, every other character a single space, with
    // one space at each end, so that " phrase " finds whole words.
    static std::string Normalize(std::string_view text);
};

}  // namespace companion
