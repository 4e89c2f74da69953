#pragma once
// The engine's key for an SDL key: letters, digits, function keys, the arrows and the editing and
// modifier keys; KeyCode::None for the others. Stateless.

#include <SDL.h>

#include "platform/engine/KeyCode.h"

namespace companion {

class KeyMap {
public:
    static KeyCode FromSdl(SDL_Keycode key);
};

}  // namespace companion
