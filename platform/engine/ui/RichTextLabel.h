#pragma once
// A text label whose text may hold rich-text markup (colour, size and inline-icon tags), with a base
// colour and font size. The front-end draws it. Main thread only.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Color.h"

namespace companion {

class RichTextLabel : public Component {
public:
    std::string text;
    Color color;
    float fontSize = 36.0f;
};

}  // namespace companion
