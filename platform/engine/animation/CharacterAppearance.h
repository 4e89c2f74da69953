#pragma once
// How a character looks (scene data): skin, eyes, lips, hair and its style, clothes, glasses. A
// front-end draws the character from it, so a new character is data, not code. Hair styles:
// "long", "ponytail", "short", "curly", "bun"; a front-end draws a style it does not know as
// "short". Main thread only, like every component; the fields are set while the scene is built.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Color.h"

namespace companion {

class CharacterAppearance : public Component {
public:
    struct Look {
        Color skin{0.92f, 0.76f, 0.64f, 1.0f};
        Color eyes{0.28f, 0.2f, 0.15f, 1.0f};
        Color lips{0.75f, 0.36f, 0.38f, 1.0f};
        Color hair{0.3f, 0.2f, 0.12f, 1.0f};
        std::string hairStyle = "short";
        Color top{0.3f, 0.5f, 0.7f, 1.0f};
        Color bottom{0.25f, 0.25f, 0.3f, 1.0f};
        bool skirt = false;
        bool glasses = false;
    };

    Look look;
};

}  // namespace companion
