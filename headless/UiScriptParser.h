#pragma once
// Reads a ui-script: one action per line, words separated by blanks, texts (and paths or files
// with blanks) in double quotes with \" \\ \n \t escapes, `#` to the end of the line a comment.
// The grammar is in docs/architecture.md ("ui-script"). The whole script is read before anything
// runs, so a bad line stops the run before it starts.
//
// Threads: any; no shared state.

#include <string_view>
#include <vector>

#include "headless/UiScriptAction.h"

namespace companion {

class UiScriptParser {
public:
    // Throws UiScriptError naming the first bad line.
    static std::vector<UiScriptAction> Parse(std::string_view script);
    // The key of that name ("Escape", "KeypadEnter", "A", "F5", ...), None when there is none.
    static KeyCode KeyFromName(std::string_view name);
};

}  // namespace companion
