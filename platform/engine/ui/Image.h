#pragma once
// A UI image: a sprite name and a tint colour, drawn by the front-end. Main thread only.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Color.h"

namespace companion {

class Image : public Component {
public:
    std::string sprite;
    Color color;
};

}  // namespace companion
