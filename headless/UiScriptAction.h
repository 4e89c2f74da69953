#pragma once
// One action of a ui-script, as UiScriptParser reads it from one line. Which fields matter depends
// on the kind (docs/architecture.md, "ui-script"). A plain value.

#include <string>

#include "platform/engine/KeyCode.h"

namespace companion {

struct UiScriptAction {
    enum class Kind {
        Click,
        Press,
        Release,
        Type,
        Key,
        Swipe,
        Wait,
        ExpectText,
        ExpectPage,
        ExpectActive,
        ExpectAboveKeyboard,
        Screenshot
    };
    enum class Direction { Left, Right, Up, Down };

    Kind kind = Kind::Click;
    int line = 0;
    std::string path;       // the object, for every kind but Key, Wait, Screenshot (and Swipe without one)
    std::string text;       // Type: what is typed; ExpectText: the expected text; Screenshot: the file
    bool contains = false;  // ExpectText: the text holds `text` somewhere, rather than being it
    bool cancel = false;    // Type: the keyboard is cancelled instead of done
    bool keepOpen = false;  // Type: the keyboard stays open (a later type of the field closes it)
    KeyCode key = KeyCode::None;
    Direction direction = Direction::Left;
    double seconds = 0.0;  // Wait: game time; an expect: how long it waits for its value (0: looks once)
    int page = 0;          // ExpectPage: 1-based, 0 for none shown
    bool active = false;   // ExpectActive, ExpectAboveKeyboard
};

}  // namespace companion
