#pragma once
// One scripted line the companion was made to say: which kind of line, its text, the animation it
// is played with, its feeling (greetings only) and the scaled game time at which it went to speech
// synthesis. ScriptedConversationsController reports one per line it hands to synthesis, so that a
// driver (the headless app) can tell what the companion said by itself and when.
// A plain value.

#include <optional>
#include <string>
#include <string_view>

#include "avatar/AnimationIds.h"
#include "conversation/ResponseFeeling.h"

namespace companion {

enum class ScriptedLineKind { NiceToMeetYou, Greetings, AreYouStilThere, LongPause };

constexpr std::string_view ScriptedLineKindName(ScriptedLineKind kind) noexcept {
    switch (kind) {
        case ScriptedLineKind::NiceToMeetYou:
            return "NiceToMeetYou";
        case ScriptedLineKind::Greetings:
            return "Greetings";
        case ScriptedLineKind::AreYouStilThere:
            return "AreYouStilThere";
        case ScriptedLineKind::LongPause:
            return "LongPause";
    }
    return {};
}

struct ScriptedUtterance {
    ScriptedLineKind kind = ScriptedLineKind::Greetings;
    std::string text;
    AnimationId animation = BaseAnimations::Generic;
    std::optional<ResponseFeeling> feeling;
    double gameTime = 0.0;
};

}  // namespace companion
