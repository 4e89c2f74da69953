#pragma once
// One line of companion speech: the text, the answer's feeling (absent for scripted lines) and an
// explicit animation to play with it (scripted lines; none for answers). The playback stage may
// change the feeling and the animation of the request it plays (the talking-length rule).
// A plain record: safe to copy and to pass between threads as a value.

#include <optional>
#include <string>

#include "avatar/AnimationIds.h"
#include "conversation/OpenAiResponse.h"
#include "conversation/ResponseFeeling.h"

namespace companion {

struct TextToSpeechRequest {
    std::string responseContent;
    std::optional<ResponseFeeling> responseFeeling;
    std::optional<AnimationId> responseAnimation;

    TextToSpeechRequest() = default;
    // An answer: its text and its feeling; no animation.
    explicit TextToSpeechRequest(const OpenAiResponse& response)
        : responseContent(response.responseContent), responseFeeling(response.responseFeeling) {}
};

}  // namespace companion
