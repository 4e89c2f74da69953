#pragma once
// The properties of one avatar model of the scene: the name of the neural voice that speaks English
// for it. Scene data; the profile keeps a pointer to the chosen avatar's properties.
// Main thread only, like every component; VoiceName is set while the scene is built and only read
// afterwards, so a synthesis on another thread may read it.

#include <string>

#include "platform/engine/Component.h"

namespace companion {

class CharacterProperties : public Component {
public:
    std::string VoiceName;
};

}  // namespace companion
