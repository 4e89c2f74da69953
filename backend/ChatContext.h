#pragma once
// What the backend knows about a chat turn beyond the request itself: the companion profile the
// signed-in player has stored in this backend's cloud store, when there is one and it reads as a
// profile. A responder uses it to speak of the companion's traits and of the relationship, which the
// app's prompts do not carry. A plain value; the profile is shared read-only (the backend keeps
// parsed profiles between turns), never changed through it.

#include <memory>

#include "config/PlayerBotConfiguration.h"

namespace companion {

struct ChatContext {
    std::shared_ptr<const PlayerBotConfiguration> profile;
};

}  // namespace companion
